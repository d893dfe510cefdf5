/*
 * Declares four scoped enumerations of text input options: keyboard kind, return key, when a
 * field's view shows, and border style.
 */
#pragma once

namespace ui {

enum class KeyboardType { Default, NumbersAndPunctuation, NumberPad, PhonePad, EmailAddress, URL, DecimalPad };
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

}  // namespace ui
