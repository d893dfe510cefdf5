#pragma once

#include <string>
#include <string_view>

namespace ui {

// A text as the toolkit lays it out and draws it, whoever wrote it (a back-end's reply may hold anything):
// - a line break is "\n": a CR LF, a CR alone, a line or paragraph separator (U+2028, U+2029) are one
//   too, where Qt would otherwise draw a CR as nothing and glue the words around it;
// - a tab is a blank (Qt's tab stops run a line past its width, hiding the rest without "…");
// - on one line (`oneLine`), a line break is a blank too, so the words after it still show;
// - an embedding or override (U+202A, U+202B, U+202D, U+202E) is closed at once by a U+202C, so the text
//   shows in the order it holds: an override can no longer turn "-.0051 FHC" into "CHF 1500.-".
// Every line is drawn as a paragraph of its own, so a text's right-to-left runs never reorder another
// line. The text comes back unchanged (and cheaply) when none of this applies, as a shown text does.
std::string shownText(std::string_view text, bool oneLine);

// Whether shownText would change the text (a scan for the few bytes that start those characters).
bool needsShowing(std::string_view text, bool oneLine);

}  // namespace ui
