// The table of the position rows' columns.
#include "reports/columns.h"

#include <iterator>
#include <stdexcept>

namespace torvek::reports {

namespace {

// The presence test shared by cx and cy, so the two coordinates of the centre are given or left
// out together in a row; the word "parallel" in their rows goes with a false answer.
bool centreExists(const Position& p) {
  return p.centreExists;
}

// At a singular position or a limit the rates are not determined by the driver's.
bool ratesKnown(const Position& p) {
  // One flag answers for every velocity and acceleration column, so in a given row they are all
  // present or all absent. The charts read the same flag to mark singular positions.
  return p.ratesKnown;
}

constexpr int kNumberWidth = 13;   // "-179.999999" with room to spare
// Six is exactly the length of the heading "branch"; a longer heading on a column of this width
// would not fit.
constexpr int kShortWidth = 6;     // the step and the branch
// Sign, three digits, point and six decimals make 11. The words "singular" and "parallel", 8
// characters each, and the longest heading, "w coupler" with 9, fit as well.
constexpr int kCompactWidth = 11;  // "-179.999999": an angle, in a table fitted to a terminal

using K = ColumnKind;
using T = AtTerminal;

// The order of the rows is the order of every list built from the whole table. Names must be
// unique, since a search stops at the first match, and free of commas, which separate them in a
// column list. The charts look up their series here by name and use the result unchecked, so a
// renamed column must be renamed in their panels too.
const Column kColumns[] = {
    {"step", "step", "", K::Integer, kShortWidth, kShortWidth, "0 for the first position",
     [](const Position& p) { return static_cast<double>(p.step); }, nullptr, "", T::Shown},
    {"travel_deg", "travel", "deg", K::Number, kNumberWidth, kCompactWidth,
     "the driver's travel so far along the motion, always growing (its turning either way "
     "counted as positive)",
     [](const Position& p) { return p.travel; }},
    {"driver_deg", "driver", "deg", K::Number, kNumberWidth, kCompactWidth,
     "the driver's rotation from its direction in the first position, counter-clockwise "
     "positive (THETA of the interactive table for the coupler)",
     [](const Position& p) { return p.driverAngle; }, nullptr, "", T::Shown},
    {"branch", "branch", "", K::Integer, kShortWidth, kShortWidth,
     "1 for the first position's assembly (its form, kept through singular positions), -1 for "
     "the other (past a limit with `--through-limits`, or past a singular position when the "
     "other form is taken there)",
     [](const Position& p) { return static_cast<double>(p.branch); }},
    {"crank_deg", "crank", "deg", K::Number, kNumberWidth, kCompactWidth,
     "direction of A0→A, counter-clockwise from +x, (-180, 180]",
     [](const Position& p) { return p.crankAngle; }, nullptr, "", T::Shown},
    {"coupler_deg", "coupler", "deg", K::Number, kNumberWidth, kCompactWidth,
     "direction of A→B, counter-clockwise from +x",
     [](const Position& p) { return p.couplerAngle; }, nullptr, "", T::Shown},
    {"rocker_deg", "rocker", "deg", K::Number, kNumberWidth, kCompactWidth,
     "direction of B0→B, counter-clockwise from +x",
     [](const Position& p) { return p.rockerAngle; }, nullptr, "", T::Shown},
    {"ax", "AX", "length", K::Number, kNumberWidth, kCompactWidth, "the moving pivot A, x",
     [](const Position& p) { return p.a.x; }},
    {"ay", "AY", "length", K::Number, kNumberWidth, kCompactWidth, "the moving pivot A, y",
     [](const Position& p) { return p.a.y; }},
    {"bx", "BX", "length", K::Number, kNumberWidth, kCompactWidth, "the moving pivot B, x",
     [](const Position& p) { return p.b.x; }},
    {"by", "BY", "length", K::Number, kNumberWidth, kCompactWidth, "the moving pivot B, y",
     [](const Position& p) { return p.b.y; }},
    {"px", "PX", "length", K::Number, kNumberWidth, kCompactWidth, "the coupler point P, x",
     [](const Position& p) { return p.p.x; }},
    {"py", "PY", "length", K::Number, kNumberWidth, kCompactWidth, "the coupler point P, y",
     [](const Position& p) { return p.p.y; }},
    {"cx", "CX", "length", K::Optional, kNumberWidth, kCompactWidth,
     "the coupler's instant centre, where lines A0A and B0B meet, x; empty (CSV), `null` "
     "(JSON) or `parallel` (table) when they are parallel",
     [](const Position& p) { return p.centre.x; }, centreExists, "parallel"},
    {"cy", "CY", "length", K::Optional, kNumberWidth, kCompactWidth,
     "the instant centre, y (as `cx`)", [](const Position& p) { return p.centre.y; }, centreExists,
     "parallel"},
    {"transmission_deg", "transm", "deg", K::Number, kNumberWidth, kCompactWidth,
     "the angle at B between BA and BB0, 0 to 180",
     [](const Position& p) { return p.transmissionAngle; }, nullptr, "", T::Shown},
    {"crank_w", "w crank", "rad/s", K::Optional, kNumberWidth, kCompactWidth,
     "the crank's angular velocity; empty (CSV), `null` (JSON) or `singular` (table) at a "
     "singular position or a limit, where the rates are not determined, as for every rate below",
     [](const Position& p) { return p.crankVelocity; }, ratesKnown, "singular", T::ShownForFollower,
     Driver::Crank},
    {"coupler_w", "w coupler", "rad/s", K::Optional, kNumberWidth, kCompactWidth,
     "the coupler's angular velocity", [](const Position& p) { return p.couplerVelocity; },
     ratesKnown, "singular", T::ShownForFollower, Driver::Coupler},
    {"rocker_w", "w rocker", "rad/s", K::Optional, kNumberWidth, kCompactWidth,
     "the rocker's angular velocity", [](const Position& p) { return p.rockerVelocity; },
     ratesKnown, "singular", T::ShownForFollower, Driver::Rocker},
    {"crank_e", "e crank", "rad/s2", K::Optional, kNumberWidth, kCompactWidth,
     "the crank's angular acceleration", [](const Position& p) { return p.crankAcceleration; },
     ratesKnown, "singular"},
    {"coupler_e", "e coupler", "rad/s2", K::Optional, kNumberWidth, kCompactWidth,
     "the coupler's angular acceleration", [](const Position& p) { return p.couplerAcceleration; },
     ratesKnown, "singular"},
    {"rocker_e", "e rocker", "rad/s2", K::Optional, kNumberWidth, kCompactWidth,
     "the rocker's angular acceleration", [](const Position& p) { return p.rockerAcceleration; },
     ratesKnown, "singular"},
    {"pvx", "vPX", "length/s", K::Optional, kNumberWidth, kCompactWidth, "P's velocity, x",
     [](const Position& p) { return p.pVelocity.x; }, ratesKnown, "singular"},
    {"pvy", "vPY", "length/s", K::Optional, kNumberWidth, kCompactWidth, "P's velocity, y",
     [](const Position& p) { return p.pVelocity.y; }, ratesKnown, "singular"},
    {"pv", "|vP|", "length/s", K::Optional, kNumberWidth, kCompactWidth,
     "P's speed, the velocity's magnitude", [](const Position& p) { return p.pSpeed; }, ratesKnown,
     "singular"},
    {"pax", "aPX", "length/s2", K::Optional, kNumberWidth, kCompactWidth, "P's acceleration, x",
     [](const Position& p) { return p.pAcceleration.x; }, ratesKnown, "singular"},
    {"pay", "aPY", "length/s2", K::Optional, kNumberWidth, kCompactWidth, "P's acceleration, y",
     [](const Position& p) { return p.pAcceleration.y; }, ratesKnown, "singular"},
    {"pa", "|aP|", "length/s2", K::Optional, kNumberWidth, kCompactWidth,
     "the magnitude of P's acceleration",
     [](const Position& p) { return p.pAccelerationMagnitude; }, ratesKnown, "singular"},
};

// The lists built below hold a column at most once, so none can be longer than the table; a table
// grown past the constant stops the build here.
static_assert(std::size(kColumns) <= kMostColumns);

}  // namespace

// A view of the table, not a copy; it stays valid because the table lasts as long as the program.
std::span<const Column> allColumns() {
  return kColumns;
}

// Exact, case-sensitive search; an unknown or empty name gives null. The result points at the
// table's own row, so two lookups of one name give equal pointers.
const Column* findColumn(std::string_view name) {
  for (const Column& c : kColumns) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

ColumnList defaultColumns() {
  ColumnList list;
  // The loop variable has to be a reference: the address of a copy would not be that of the row.
  for (const Column& c : kColumns) list.push_back(&c);
  return list;
}

// Joined in the form parseColumnList() reads, so this text given back to it selects the whole
// table in order.
std::string columnNames() {
  std::string names;
  for (const Column& c : kColumns) {
    if (!names.empty()) names += ',';
    names += c.name;
  }
  return names;
}

// Keeps the order in which the names are written. Spaces are not trimmed: "ax, ay" looks for " ay"
// and throws.
ColumnList parseColumnList(std::string_view text) {
  ColumnList list;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    // For the last name `comma` is npos, and the huge count is cut to the rest of the text. In
    // "step,ax" the slices are (0, 4) and then everything from 5. After a trailing comma `from`
    // equals the size, which substr allows, giving an empty name.
    const std::string_view name = text.substr(from, comma - from);
    const Column* column = findColumn(name);
    // An empty text, a doubled comma and a trailing comma all arrive here as an empty name and are
    // refused.
    if (!column) {
      throw std::invalid_argument((name.empty() ? std::string("an empty name")
                                                : "no column \"" + std::string(name) + "\"") +
                                  "; the columns are " + columnNames());
    }
    for (const Column* c : list) {
      // Comparing addresses is enough, as equal names lead to the same row.
      if (c == column) throw std::invalid_argument("\"" + std::string(name) + "\" is named twice");
    }
    list.push_back(column);
    // Must come before the step onward: npos + 1 wraps to 0 and would read the text again from its
    // start.
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return list;
}

// A coupler driver, like a crank driver, has the rocker as its follower; only a rocker driver
// gives the crank.
Driver followerOf(Driver driver) {
  return driver == Driver::Rocker ? Driver::Crank : Driver::Rocker;
}

// Six columns are shown for every driver, plus one angular velocity: rocker_w for a crank or
// coupler driver, crank_w for a rocker driver. At the compact widths that is 6 + 6 × 11 = 72
// characters, before any separators.
ColumnList terminalColumns(Driver driver) {
  ColumnList list;
  for (const Column& c : kColumns) {
    // The link counts only for columns marked ShownForFollower; the other rows leave it unset.
    if (c.atTerminal == AtTerminal::Shown ||
        (c.atTerminal == AtTerminal::ShownForFollower && c.link == followerOf(driver))) {
      list.push_back(&c);
    }
  }
  return list;
}

std::string tableUnit(const Column& column, std::string_view lengthUnit) {
  std::string unit = column.unit;
  const std::size_t at = unit.find("length");
  // With "mm", "length/s2" becomes "mm/s2", while "deg" and "rad/s" pass unchanged. An empty
  // length unit would leave "/s2". The 6 is the length of the word replaced.
  if (at != std::string::npos) unit.replace(at, 6, lengthUnit);
  return unit;
}

}  // namespace torvek::reports
