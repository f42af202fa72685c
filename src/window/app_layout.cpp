/*
 * Builds the window's widgets and the busy and lock state that switches them on and off. _build_ui
 * nests a frame in the root window and gives each grid row a row widget made by its own builder.
 * The builder binds that row's controls to the controller's observables and routes button clicks
 * through _run_action. Gaps between rows sit inside each row's margins, so hiding a row also
 * removes its gap. _set_busy disables the controls while a request runs and reapplies the local
 * engine lock last, so a failed local engine keeps its actions off even after the window is
 * released.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <initializer_list>

#include "window/app.h"
#include "window/bindings.h"
#include "window/bullet_password_style.h"

namespace vozelim {
namespace {

// Pixels between a label and its control and, as a top margin, above most rows.
constexpr int kGap = 8;

QString qs(const char* text) {
    return QString::fromUtf8(text);
}

// A row of the main frame; the gap above it belongs to the row, so that a hidden row
// takes no room at all.
QHBoxLayout* add_row(QGridLayout* grid, QWidget* row, int index, int gap_above, int gap_below = 0) {
    // The layout belongs to the row widget, and only that widget goes into column 0 of the grid,
    // so hiding it hides everything in the row.
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, gap_above, 0, gap_below);
    // Zero spacing, because each builder adds its own gaps with addSpacing.
    layout->setSpacing(0);
    grid->addWidget(row, index, 0);
    return layout;
}

QLabel* make_label(QWidget* parent, const char* text) {
    auto* label = new QLabel(qs(text), parent);
    // Plain text, so that the label is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(label->text());
    return label;
}

QPushButton* make_button(QWidget* parent, const char* text, const char* object_name) {
    auto* button = new QPushButton(qs(text), parent);
    button->setAccessibleName(button->text());
    // The object name lets the widget be found by name; Latin-1 is enough for these identifiers.
    button->setObjectName(QString::fromLatin1(object_name));
    return button;
}

QCheckBox* make_check_box(QWidget* parent, const char* text, const char* object_name) {
    auto* box = new QCheckBox(qs(text), parent);
    box->setAccessibleName(box->text());
    box->setObjectName(QString::fromLatin1(object_name));
    return box;
}

// A read-only drop-down list `chars` characters wide; `stretch` lets it take the row's
// extra width instead.
QComboBox* make_combo(QWidget* parent, QLabel* label, int chars, bool stretch,
                      const char* object_name) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setMinimumContentsLength(chars);
    // The width follows setMinimumContentsLength rather than the longest item, so the row keeps
    // its width when the list is refilled.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The width is fixed unless `stretch` is set; the height is fixed either way.
    combo->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    combo->setAccessibleName(label->text());
    combo->setObjectName(QString::fromLatin1(object_name));
    label->setBuddy(combo);
    return combo;
}

QLineEdit* make_entry(QWidget* parent, QLabel* label, const char* object_name) {
    auto* entry = new QLineEdit(parent);
    entry->setAccessibleName(label->text());
    entry->setObjectName(QString::fromLatin1(object_name));
    label->setBuddy(entry);
    return entry;
}

QSlider* make_slider(QWidget* parent, QLabel* label, const char* object_name) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    slider->setAccessibleName(label->text());
    slider->setObjectName(QString::fromLatin1(object_name));
    label->setBuddy(slider);
    return slider;
}

}  // namespace

void App::_build_ui() {
    // The outer grid has no margins and holds only the frame; the frame's own grid gives the
    // 10-pixel border.
    auto* cell = new QGridLayout(root);
    cell->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(root);
    cell->addWidget(frame, 0, 0);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    // No spacing between rows, since each row carries its gap above it.
    grid->setSpacing(0);
    // The single column takes all the width.
    grid->setColumnStretch(0, 1);

    _build_provider_row(grid, 0);
    _build_google_row(grid, 1);
    _build_language_row(grid, 2);
    _build_voice_row(grid, 3);
    _build_profile_row(grid, 4);
    _build_controls_row(grid, 5);
    _build_options_row(grid, 6);
    _build_folder_row(grid, 7);
    _build_file_row(grid, 8);
    // Rows 9 and 10 belong to the text, so the actions start at 11; the footer builder takes 12,
    // 13 and 14.
    _build_text_rows(grid, 9);
    _build_actions_row(grid, 11);
    _build_footer_rows(grid, 12);
}

void App::_on_click(QPushButton* button, std::function<void()> action) {
    // The action is moved into the lambda and run through _run_action, so an exception ends in the
    // status line instead of reaching Qt's signal code.
    connect(button, &QPushButton::clicked, this,
            [this, action = std::move(action)] { _run_action(action); });
}

void App::_build_provider_row(QGridLayout* grid, int index) {
    // grid->parentWidget() is the frame, so the frame owns each row widget.
    auto* provider_row = new QWidget(grid->parentWidget());
    // No gap above: the first row sits directly under the frame's margin.
    auto* row = add_row(grid, provider_row, index, 0);
    auto* label = make_label(provider_row, "Fonte:");
    provider_combo = make_combo(provider_row, label, 22, false, "provider_combo");
    // One item per provider, in kProviders order, labelled by provider_label.
    for (const Provider provider : kProviders)
        provider_combo->addItem(qs(provider_label(provider)));
    bind_combo(provider_combo, provider_var, this);
    btn_reload_online = make_button(provider_row, "⟳ Atualizar online", "btn_reload_online");
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(provider_combo);
    // The stretch pushes the reload button to the right edge; the extra 12 pixels keep it away
    // from the list even when the row is narrow.
    row->addStretch(1);
    row->addSpacing(12);
    row->addWidget(btn_reload_online);
    _on_click(btn_reload_online, [this] { _reload_online_voices(); });
}

void App::_build_google_row(QGridLayout* grid, int index) {
    google_row = new QWidget(grid->parentWidget());
    // google_row and lang_row are kept as members; since their gap lies inside their margins,
    // hiding either one leaves no empty space.
    google_row->setObjectName(QStringLiteral("google_row"));
    auto* row = add_row(grid, google_row, index, kGap);
    auto* label = make_label(google_row, "🔑 API key:");
    google_key_entry = make_entry(google_row, label, "google_key_entry");
    // The key is masked. The style is made from the entry's current style by name and parented to
    // the entry so that it is deleted with it, because setStyle does not take ownership.
    google_key_entry->setEchoMode(QLineEdit::Password);
    auto* bullet_style = new BulletPasswordStyle(google_key_entry->style()->name());
    bullet_style->setParent(google_key_entry);
    google_key_entry->setStyle(bullet_style);
    bind_line_edit(google_key_entry, google_key_var, this);
    auto* btn_load_google = make_button(google_row, "☁ Carregar vozes", "btn_load_google");
    row->addWidget(label);
    row->addSpacing(kGap);
    // Stretch factor 1 lets the key entry take the row's extra width.
    row->addWidget(google_key_entry, 1);
    row->addSpacing(kGap);
    row->addWidget(btn_load_google);
    _on_click(btn_load_google, [this] { _reload_google_voices(); });
}

void App::_build_language_row(QGridLayout* grid, int index) {
    lang_row = new QWidget(grid->parentWidget());
    lang_row->setObjectName(QStringLiteral("lang_row"));
    auto* row = add_row(grid, lang_row, index, kGap);
    auto* label = make_label(lang_row, "🌐 Idioma:");
    lang_combo = make_combo(lang_row, label, 18, false, "lang_combo");
    // The callback given to bind_combo applies the language the list shows, wrapped in _run_action
    // because it runs from Qt's signal code.
    bind_combo(lang_combo, language_var, this,
               [this] { _run_action([this] { _apply_selected_language(language_var.get()); }); });
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(lang_combo);
    row->addStretch(1);
}

// A grid leaves no gap where the hidden local buttons stand.
void App::_build_voice_row(QGridLayout* grid, int index) {
    auto* voice_row = new QWidget(grid->parentWidget());
    auto* voice_grid = new QGridLayout(voice_row);
    // Zero margins, so unlike the rows made by add_row, this row adds no gap above itself.
    voice_grid->setContentsMargins(0, 0, 0, 0);
    voice_grid->setHorizontalSpacing(kGap);
    grid->addWidget(voice_row, index, 0);
    auto* label = make_label(voice_row, "🎙 Voz:");
    voice_combo = make_combo(voice_row, label, 20, true, "voice_combo");
    bind_combo(voice_combo, voice_label_var, this);
    btn_manage = make_button(voice_row, "⚙ Gerenciar", "btn_manage");
    btn_reload_local = make_button(voice_row, "⟳ Recarregar", "btn_reload_local");
    voice_grid->addWidget(label, 0, 0);
    voice_grid->addWidget(voice_combo, 0, 1);
    voice_grid->addWidget(btn_manage, 0, 2);
    voice_grid->addWidget(btn_reload_local, 0, 3);
    // Only column 1, the list, takes extra width; the label and buttons keep their size.
    voice_grid->setColumnStretch(1, 1);
    _on_click(btn_manage, [this] { _open_voice_settings(); });
    _on_click(btn_reload_local, [this] { _reload_voices(); });
}

void App::_build_profile_row(QGridLayout* grid, int index) {
    auto* profile_row = new QWidget(grid->parentWidget());
    auto* row = add_row(grid, profile_row, index, kGap);
    auto* label = make_label(profile_row, "🎛 Perfil:");
    profile_combo = make_combo(profile_row, label, 26, false, "profile_combo");
    // AUDIO_PROFILES in order, so the first item matches the label that profile_label_var starts
    // with.
    for (const auto& profile : AUDIO_PROFILES) {
        profile_combo->addItem(QString::fromStdString(profile.label));
    }
    bind_combo(profile_combo, profile_label_var, this);
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(profile_combo);
    row->addStretch(1);
}

void App::_build_controls_row(QGridLayout* grid, int index) {
    auto* controls_row = new QWidget(grid->parentWidget());
    auto* row = add_row(grid, controls_row, index, kGap);
    auto* label = make_label(controls_row, "⏩ Velocidade:");
    auto* rate_slider = make_slider(controls_row, label, "rate_slider");
    // Fine positions let the mouse stand between whole numbers; keys move by 1 and 10 wpm.
    bind_slider(rate_slider, rate_var, {80.0, 280.0, 100, 1.0, 10.0}, this);
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(rate_slider, 1);
    row->addSpacing(12);
    label = make_label(controls_row, "🔉 Volume:");
    auto* volume_slider = make_slider(controls_row, label, "volume_slider");
    // Built the same way as the speed slider, for a volume from 0.1 to 1.0.
    bind_slider(volume_slider, volume_var, {0.1, 1.0, 1000, 0.01, 0.1}, this);
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(volume_slider, 1);
}

void App::_build_options_row(QGridLayout* grid, int index) {
    auto* options_row = new QWidget(grid->parentWidget());
    auto* row = add_row(grid, options_row, index, kGap);
    auto* normalize_box = make_check_box(options_row, "✨ Normalizar áudio", "normalize_box");
    bind_check_box(normalize_box, normalize_var, this);
    row->addWidget(normalize_box);
    auto* high_quality_box =
        make_check_box(options_row, "🎚 Reamostragem de alta qualidade", "high_quality_box");
    bind_check_box(high_quality_box, high_quality_var, this);
    row->addSpacing(12);
    row->addWidget(high_quality_box);
    auto* radio_text_box = make_check_box(options_row, "🔤 Texto de rádio", "radio_text_box");
    bind_check_box(radio_text_box, radio_text_var, this);
    row->addSpacing(12);
    row->addWidget(radio_text_box);
    row->addStretch(1);
}

void App::_build_folder_row(QGridLayout* grid, int index) {
    auto* folder_row = new QWidget(grid->parentWidget());
    auto* row = add_row(grid, folder_row, index, kGap);
    auto* label = make_label(folder_row, "📁 Pasta:");
    auto* folder_entry = make_entry(folder_row, label, "out_dir_entry");
    // The entry shows out_dir_var, which the constructor sets to the current directory and
    // _choose_folder replaces.
    bind_line_edit(folder_entry, out_dir_var, this);
    auto* btn_choose = make_button(folder_row, "📂 Escolher", "btn_choose_folder");
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(folder_entry, 1);
    row->addSpacing(kGap);
    row->addWidget(btn_choose);
    _on_click(btn_choose, [this] { _choose_folder(); });
}

void App::_build_file_row(QGridLayout* grid, int index) {
    auto* file_row = new QWidget(grid->parentWidget());
    // A 6-pixel gap, smaller than kGap, sets the file name a little closer to the folder row.
    auto* row = add_row(grid, file_row, index, 6);
    auto* label = make_label(file_row, "📝 Arquivo:");
    auto* file_entry = make_entry(file_row, label, "filename_entry");
    bind_line_edit(file_entry, filename_var, this);
    row->addWidget(label);
    row->addSpacing(kGap);
    row->addWidget(file_entry, 1);
}

// The label at `index`, the text box below it, which takes the window's extra height.
void App::_build_text_rows(QGridLayout* grid, int index) {
    auto* text_label_row = new QWidget(grid->parentWidget());
    // A 10-pixel gap sets the text block apart from the file row above.
    auto* row = add_row(grid, text_label_row, index, 10);
    auto* label = make_label(text_label_row, "💬 Texto:");
    row->addWidget(label);
    row->addStretch(1);

    auto* text_row = new QWidget(grid->parentWidget());
    row = add_row(grid, text_row, index + 1, 6);
    text = new QPlainTextEdit(text_row);
    text->setObjectName(QStringLiteral("text"));
    text->setAccessibleName(label->text());
    label->setBuddy(text);
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wrapping at the widget's width, and inside a word only when the word does not fit, keeps
    // every line within the box, so no horizontal scroll bar is needed.
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document margin and the frame are counted at both top and bottom; for example, a 4-pixel
    // margin and a 1-pixel frame give 8 + 2 = 10 pixels.
    const int margins =
        static_cast<int>(2 * text->document()->documentMargin()) + 2 * text->frameWidth();
    // The minimum is room for ten lines; the row stretch below gives the box any extra height.
    text->setMinimumHeight(10 * text->fontMetrics().lineSpacing() + margins);
    row->addWidget(text);
    // Only the text row stretches, so resizing the window changes only the height of the text box.
    grid->setRowStretch(index + 1, 1);
}

// "🔊 Ouvir" keeps the left edge, the other three the right edge.
void App::_build_actions_row(QGridLayout* grid, int index) {
    auto* actions_row = new QWidget(grid->parentWidget());
    auto* row = add_row(grid, actions_row, index, 10);
    btn_speak = make_button(actions_row, "🔊 Ouvir", "btn_speak");
    btn_wav = make_button(actions_row, "💾 Gerar WAV", "btn_wav");
    btn_echolink = make_button(actions_row, "📻 Preset EchoLink", "btn_echolink");
    btn_svxlink = make_button(actions_row, "📡 Preset SVXLink", "btn_svxlink");
    row->addWidget(btn_speak);
    row->addStretch(1);
    row->addWidget(btn_wav);
    row->addSpacing(kGap);
    row->addWidget(btn_echolink);
    row->addSpacing(kGap);
    row->addWidget(btn_svxlink);
    _on_click(btn_speak, [this] { _speak(); });
    _on_click(btn_wav, [this] { _save_wav(); });
    _on_click(btn_echolink, [this] { _save_preset("echolink"); });
    _on_click(btn_svxlink, [this] { _save_preset("svxlink"); });
}

// The status line at `index`, then the separator and the footer.
void App::_build_footer_rows(QGridLayout* grid, int index) {
    QWidget* frame = grid->parentWidget();
    auto* status_row = new QWidget(frame);
    auto* row = add_row(grid, status_row, index, 10);
    // Made directly rather than with make_label: its text comes from status_var and changes, and
    // word wrap lets long messages take several lines.
    auto* status_label = new QLabel(status_row);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setWordWrap(true);
    bind_label(status_label, status_var);
    row->addWidget(status_label, 1);

    auto* separator_row = new QWidget(frame);
    // 10 pixels above and 6 below the line; this is the only row with a bottom margin.
    row = add_row(grid, separator_row, index + 1, 10, 6);
    auto* separator = new QFrame(separator_row);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    row->addWidget(separator, 1);

    auto* footer_row = new QWidget(frame);
    // No gap above, since the separator row's bottom margin already spaces the footer.
    row = add_row(grid, footer_row, index + 2, 0);
    auto* footer = make_label(
        footer_row, "Vozelim · voz sintetizada para EchoLink e SVXLink · por Equipe Vozelim");
    footer->setObjectName(QStringLiteral("footer"));
    row->addWidget(footer);
    row->addStretch(1);
}

void App::_set_busy(bool busy) {
    // This list covers every push button kept as a member; the Google load and folder buttons are
    // locals and are left as they are, as are the entries, check boxes, sliders and text.
    for (QPushButton* button : {btn_speak, btn_wav, btn_echolink, btn_svxlink, btn_reload_online,
                                btn_manage, btn_reload_local}) {
        button->setEnabled(!busy);
    }
    for (QComboBox* list : {provider_combo, voice_combo, profile_combo, lang_combo}) {
        list->setEnabled(!busy);
    }
    // Releasing the window also clears any read-only state on the key entry; going busy leaves
    // that state as it was.
    google_key_entry->setEnabled(!busy);
    if (!busy)
        google_key_entry->setReadOnly(false);
    // Last, so that releasing the window never turns the local actions back on after the engine
    // has failed.
    _apply_local_engine_lock();
}

void App::_apply_local_engine_lock() {
    // The lock only disables: with the engine down and the local provider selected, six actions go
    // off; otherwise nothing changes, and turning buttons back on is left to code such as
    // _set_busy.
    if (!_local_engine_down || _provider() != Provider::Local)
        return;
    for (QPushButton* button :
         {btn_speak, btn_wav, btn_echolink, btn_svxlink, btn_manage, btn_reload_local}) {
        button->setEnabled(false);
    }
}

void App::_choose_folder() {
    std::string start = out_dir_var.get();
    // When the folder field is empty, the dialog starts in the current directory.
    if (start.empty())
        start = QDir::currentPath().toStdString();
    // When the dialog gives no folder, the field keeps its value.
    if (auto folder = _services.dialogs->choose_folder(root, start))
        out_dir_var.set(*folder);
}

void App::_open_voice_settings() {
    // The settings pages are tried in order, stopping at the first one the shell reports as
    // opened; the warning appears only when all three fail.
    for (const char* page :
         {"ms-settings:speech", "ms-settings:regionlanguage", "ms-settings:optionalfeatures"}) {
        if (_services.shell->open(page))
            return;
    }
    _services.dialogs->warning(root, "Atenção",
                               "Não foi possível abrir as configurações do Windows nesta máquina.");
}

}  // namespace vozelim
