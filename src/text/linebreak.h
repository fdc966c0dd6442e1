// Line-breaking classes: fixed tables of the double-byte characters that
// may not end a line, may not begin one, may hang past the margin, or are
// full-width digits, for Big5, GB, EUC-JIS and Shift-JIS.
#pragma once

namespace qz {

// The four classes, in the order of their exported routines.
enum LineBreakClass {
  LINEBREAK_LEADING = 0,    // IsLeadingChar: a line must not end with one
  LINEBREAK_FOLLOWING = 1,  // IsFollowingChar: a line must not begin with one
  LINEBREAK_OVERFLOW = 2,   // IsOverflowChar: may stand past a full line
  LINEBREAK_NUMBER = 3,     // IsNumberChar: the full-width digits
};

// The table of a class in a coding: (lead, trail) byte pairs in ascending
// order, ended by one zero byte where the next lead would stand. Null for
// a coding without tables (KS and any other id) or an unknown class.
const unsigned char *LineBreakTable(int line_break_class, int coding);

}  // namespace qz
