/*
 * Alignment and line-break choices shared by the text views.
 */
#pragma once

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

}  // namespace ui
