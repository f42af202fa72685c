#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/observable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QObject;
class QSlider;

namespace vozelim {

// Two-way bindings between widgets and observable values. Every change of the widget
// writes the value, whether it comes from the keyboard and mouse or from assistive
// technology acting on the widget directly; a write from the program updates the widget
// without echoing back. `context` is the object whose lifetime bounds the connection.

// A read-only list: shows the value (also one it does not offer) and writes the entry
// that is picked, even when it is the one already shown. `on_pick` runs after each such
// write, never after the program's own.
void bind_combo(QComboBox* combo, Observable<std::string>& var, QObject* context,
                std::function<void()> on_pick = {});

// Replaces the entries that a bound list offers and shows `shown` again.
void set_combo_values(QComboBox* combo, const std::vector<std::string>& values,
                      const std::string& shown);

void bind_line_edit(QLineEdit* entry, Observable<std::string>& var, QObject* context);

void bind_check_box(QCheckBox* box, Observable<bool>& var, QObject* context);

// QSlider only knows whole numbers: `steps_per_unit` positions per unit of the value let
// it move continuously between `minimum` and `maximum`. One arrow key moves the value by
// `single_step`, Page Up and Page Down by `page_step` (both in units of the value).
struct SliderScale {
    double minimum;
    double maximum;
    int steps_per_unit;
    double single_step;
    double page_step;
};
void bind_slider(QSlider* slider, Observable<double>& var, const SliderScale& scale,
                 QObject* context);

// The label shows the value as plain text, never as markup.
void bind_label(QLabel* label, Observable<std::string>& var);

}  // namespace vozelim
