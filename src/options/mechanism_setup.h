// A mechanism of the mechanism core as the options of `torvek analyse` give it: built, its facts
// found and listed, its motion set and checked. The command and the Python module share it, so
// that both give the same numbers and refuse alike.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mechanism/mechanism.h"
#include "options/analyse_options.h"

namespace torvek::options {

// A fact: its name, its value as text (a number or a word) and its unit.
struct MechanismFact {
  std::string name, value, unit;
  bool number = true;
};

struct MechanismSetup {
  mechanism::Mechanism mechanism;
  mechanism::Facts facts;
  mechanism::Motion motion;
  std::vector<MechanismFact> factList;
  std::string inputUnit;  // "deg", or the length unit of a slider's input
};

// Why a mechanism cannot be run: the command's exit status (64 a wrong option, 65 it cannot be
// assembled) and its message.
struct MechanismSetupError {
  int status = 64;
  std::string message;
};

// Throws MechanismSetupError. `o.mechanism` must be set.
MechanismSetup setUpMechanism(const AnalyseOptions& o);

bool isSixBar(const MechanismOptions& o);

// The dimensions by name, in the kind's order (a six-bar's: its links' lengths).
std::vector<std::pair<std::string, double>> mechanismDimensions(const MechanismOptions& o,
                                                                const mechanism::Mechanism& m);

// The facts as the --facts file holds them: a header, then name,value,unit rows.
std::string mechanismFactsCsv(const std::vector<MechanismFact>& facts);

}  // namespace torvek::options
