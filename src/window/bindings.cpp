#include "window/bindings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStringList>
#include <QTimer>
#include <cmath>
#include <memory>
#include <utility>

namespace vozelim {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A value the list does not offer is shown as the placeholder of an empty selection, as
// a read-only list shows any text written into its variable.
void show_in_combo(QComboBox* combo, const std::string& text) {
    const QSignalBlocker blocker(combo);
    const int index = combo->findText(qs(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setPlaceholderText(index >= 0 ? QString() : qs(text));
    combo->setCurrentIndex(index);
}

}  // namespace

void bind_combo(QComboBox* combo, Observable<std::string>& var, QObject* context,
                std::function<void()> on_pick) {
    show_in_combo(combo, var.get());
    const auto pick = [combo, &var, on_pick = std::move(on_pick)](int index) {
        var.set(combo->itemText(index).toStdString());
        if (on_pick)
            on_pick();
    };
    // A pick from the popup, the keyboard or the wheel changes the index and then reports
    // the activation, both in one go; assistive technology setting the index directly
    // raises only the change. The change writes, and the activation that follows it at
    // once is the same pick: only an activation on its own (the entry already shown)
    // writes again.
    auto changed_to = std::make_shared<int>(-1);
    QObject::connect(combo, &QComboBox::currentIndexChanged, context,
                     [context, changed_to, pick](int index) {
                         if (index < 0)
                             return;
                         *changed_to = index;
                         QTimer::singleShot(0, context, [changed_to] { *changed_to = -1; });
                         pick(index);
                     });
    QObject::connect(combo, &QComboBox::activated, context, [changed_to, pick](int index) {
        if (std::exchange(*changed_to, -1) == index)
            return;
        pick(index);
    });
    var.observe([combo, &var] { show_in_combo(combo, var.get()); });
}

void set_combo_values(QComboBox* combo, const std::vector<std::string>& values,
                      const std::string& shown) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& value : values)
        items.push_back(qs(value));
    {
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(items);
    }
    show_in_combo(combo, shown);
}

void bind_line_edit(QLineEdit* entry, Observable<std::string>& var, QObject* context) {
    entry->setText(qs(var.get()));
    QObject::connect(entry, &QLineEdit::textChanged, context,
                     [&var](const QString& text) { var.set(text.toStdString()); });
    var.observe([entry, &var] {
        // The entry's own change comes back equal: leaving it alone keeps the cursor.
        const QString text = qs(var.get());
        if (entry->text() == text)
            return;
        const QSignalBlocker blocker(entry);
        entry->setText(text);
    });
}

void bind_check_box(QCheckBox* box, Observable<bool>& var, QObject* context) {
    box->setChecked(var.get());
    QObject::connect(box, &QCheckBox::toggled, context, [&var](bool checked) { var.set(checked); });
    var.observe([box, &var] {
        const QSignalBlocker blocker(box);
        box->setChecked(var.get());
    });
}

void bind_slider(QSlider* slider, Observable<double>& var, const SliderScale& scale,
                 QObject* context) {
    const int steps_per_unit = scale.steps_per_unit;
    const auto to_position = [steps_per_unit](double value) {
        return static_cast<int>(std::lround(value * steps_per_unit));
    };
    slider->setRange(to_position(scale.minimum), to_position(scale.maximum));
    slider->setSingleStep(to_position(scale.single_step));
    slider->setPageStep(to_position(scale.page_step));
    slider->setValue(to_position(var.get()));
    QObject::connect(slider, &QSlider::valueChanged, context, [&var, steps_per_unit](int position) {
        var.set(static_cast<double>(position) / steps_per_unit);
    });
    var.observe([slider, &var, to_position] {
        const QSignalBlocker blocker(slider);
        slider->setValue(to_position(var.get()));
    });
}

void bind_label(QLabel* label, Observable<std::string>& var) {
    label->setTextFormat(Qt::PlainText);
    label->setText(qs(var.get()));
    var.observe([label, &var] { label->setText(qs(var.get())); });
}

}  // namespace vozelim
