// Parsing the command line.
#include "control/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "platform/surfaces.h"

namespace torvek {

namespace {

// Turns the argument list into an Options record, or throws OptionsError at the first thing wrong,
// and builds the help and version texts. Parsing goes in two steps: a loop reads the arguments
// from left to right, then checks on combinations run once everything is known, so the order of
// the options does not matter to them. An empty path means that the option was not given, and both
// those checks and outputPlan rely on this. The surface names in the help and in the errors come
// from the same table that validates the choice.
[[noreturn]] void wrong(const std::string& message) {
  throw OptionsError{message};
}

// Every mode of the program, one line each, as --help names them.
struct ModeLine {
  const char* command;
  const char* what;
};
constexpr ModeLine kModes[] = {
    {"torvek [OPTIONS]", "the interactive program (the options below)"},
    {"torvek analyse ARGS", "(or analyze) any link as driver: rates, facts, charts"},
    {"torvek synthesise TASK", "(or synthesize) a four-bar for poses, function, path"},
    {"torvek studio [FILE]", "the studio: drag, animate, chart, design in a browser"},
};

std::string modeLines() {
  // The longest command sets the column. "torvek synthesise TASK" has 22 characters, so each
  // command is padded to 26: two for the indent, 22 for the text and at least two blanks before
  // the description.
  std::size_t width = 0;
  for (const ModeLine& mode : kModes)
    width = std::max(width, std::string_view(mode.command).size());
  std::string text = "Modes (each mode's --help tells more):\n";
  for (const ModeLine& mode : kModes) {
    std::string command = std::string("  ") + mode.command;
    command.resize(width + 4, ' ');
    text += command + mode.what + "\n";
  }
  return text;
}

}  // namespace

std::string usageText() {
  std::string described;
  const std::span<const SurfaceEntry> table = surfaceTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Joins the descriptions as a sentence would: three entries a, b and c become "a, b or c", and
    // a single one gets no separator.
    if (i > 0) described += i + 1 == table.size() ? " or " : ", ";
    described += table[i].description;
  }
  return "Usage: torvek [--surface " + surfaceNameList("|", "|") +
         "] [--headless] [--scale N]\n"
         "              [--fullscreen] [--keys FILE|-] [--snapshots DIR] [--transcript FILE]\n"
         "              [--csv FILE] [--pictures DIR] [--record FILE] [--linkage FILE]\n"
         "              [--help] [--version]\n"
         "\n"
         "Displacement analysis of a coupler-driven planar four-bar linkage. The program\n"
         "asks for everything it needs; the options choose where it is shown and which of\n"
         "its results are kept in files.\n"
         "\n" +
         modeLines() +
         "\n"
         "Options of the interactive program:\n"
         "  --surface S       " +
         described +
         "\n"
         "  --headless        the same as --surface headless\n"
         "  --keys FILE       type the keys of a key script (- for standard input); alone it\n"
         "                    runs headless, with a window or terminal the keyboard follows\n"
         "  --snapshots DIR   headless: write DIR/0001.txt and .png at every keyboard wait\n"
         "  --transcript FILE headless: write everything the console prints to FILE\n"
         "  --csv FILE        write every position table of the run to FILE as CSV\n"
         "  --pictures DIR    write DIR/NNN-KIND.png and .svg of every finished display\n"
         "  --record FILE     write every key read to FILE as a key script for --keys\n"
         "  --linkage FILE    type the dialogue's answers from a linkage file (the pivots,\n"
         "                    the coupler point, the range), then the keyboard or --keys\n"
         "  --scale N         window: N times the native size (default 2)\n"
         "  --fullscreen      window: start in full screen (Alt+Enter toggles it)\n"
         "  --help, --version print this text or the version and exit\n"
         "\n"
         "The manual, with a first session step by step: man torvek\n";
}

std::string versionText() {
  return std::string("torvek ") + TORVEK_VERSION +
         "\n"
         "Program TORVEK 3.1 of Jan 21, 1993 for DOS, re-created with its dialogue,\n"
         "numbers and pictures kept exactly. Manual: man torvek\n"
         "Released under the MIT License.\n";
}

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool surfaceGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool hasInlineValue = false;
    // Only names with two dashes are split, and at the first '=' only, so "--csv=a=b" gives the
    // name "--csv" and the value "a=b". The flag is kept apart from the value because "--csv=" has
    // an inline value that is empty.
    if (name.rfind("--", 0) == 0) {
      if (const std::size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        hasInlineValue = true;
      }
    }
    // Takes the inline value or else the next argument, and then moves i on so that the loop does
    // not read the value as an option. Call it once per option. An inline value skips the dash
    // check below, which is why the message can offer the "=./" form.
    const auto takeValue = [&]() {
      if (hasInlineValue) return value;
      if (i + 1 >= arguments.size()) wrong("option " + name + " needs a value");
      const std::string& next = arguments[++i];
      // "--csv --transcript" is an option forgotten, not a file named "--transcript".
      if (next.size() > 1 && next[0] == '-' &&
          (next[1] == '-' || std::isalpha(static_cast<unsigned char>(next[1])))) {
        wrong("option " + name + " needs a value, not the option '" + next +
              "' (a file of that name is " + name + "=./" + next + ")");
      }
      return next;
    };
    const auto noValue = [&]() {
      if (hasInlineValue) wrong("option " + name + " takes no value");
    };
    const auto chooseSurface = [&](const std::string& choice) {
      // Naming the same surface twice is allowed, so "--headless --surface headless" passes while
      // "--headless --surface terminal" does not.
      if (surfaceGiven && options.surface != choice) wrong("more than one surface chosen");
      options.surface = choice;
      surfaceGiven = true;
    };
    if (name == "--surface") {
      const std::string surface = takeValue();
      if (findSurface(surface) == nullptr) {
        wrong("unknown surface '" + surface + "' (" + surfaceNameList(", ", " or ") + ")");
      }
      chooseSurface(surface);
    } else if (name == "--headless") {
      noValue();
      chooseSurface(kHeadlessSurface);
    } else if (name == "--scale") {
      const std::string text = takeValue();
      int scale = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
      // from_chars stops at the first character that does not fit, so the end must be compared
      // too: "2x" and "2.5" both yield 2 but leave text over. A number too large for int comes
      // back as an error.
      if (error != std::errc{} || end != text.data() + text.size() || scale < 1 || scale > 16) {
        wrong("--scale needs a whole number from 1 to 16, not '" + text + "'");
      }
      options.scale = scale;
    } else if (name == "--fullscreen") {
      noValue();
      options.fullscreen = true;
    } else if (name == "--keys") {
      options.keysPath = takeValue();
      // An empty path would later look as if the option had not been given, so "--keys=" is
      // refused here. The other path options below do the same.
      if (options.keysPath.empty()) wrong("--keys needs a file name");
    } else if (name == "--linkage") {
      options.linkagePath = takeValue();
      if (options.linkagePath.empty()) wrong("--linkage needs a file name");
    } else if (name == "--snapshots") {
      options.snapshotDirectory = takeValue();
      if (options.snapshotDirectory.empty()) wrong("--snapshots needs a directory");
    } else if (name == "--transcript") {
      options.transcriptPath = takeValue();
      if (options.transcriptPath.empty()) wrong("--transcript needs a file name");
    } else if (name == "--csv") {
      options.csvPath = takeValue();
      if (options.csvPath.empty()) wrong("--csv needs a file name");
    } else if (name == "--pictures") {
      options.picturesDirectory = takeValue();
      if (options.picturesDirectory.empty()) wrong("--pictures needs a directory");
    } else if (name == "--record") {
      options.recordPath = takeValue();
      if (options.recordPath.empty()) wrong("--record needs a file name");
    } else if (name == "--help" || name == "-h") {
      noValue();
      // Parsing goes on after this, so a wrong option later on the line is still reported.
      options.help = true;
    } else if (name == "--version") {
      noValue();
      options.version = true;
    } else {
      // Quotes the argument as typed, with any "=value" part that was cut from name.
      wrong("unknown option '" + arguments[i] + "' (see torvek --help)");
    }
  }
  if (!options.keysPath.empty()) {
    // Alone, a key script runs headless; a window or terminal asked for types it first.
    if (!surfaceGiven) options.surface = kHeadlessSurface;
    // Tested after the default above: "--keys -" alone has become headless by now and passes.
    if (options.keysPath == "-" && options.surface == "terminal") {
      wrong("--keys - reads standard input, where the terminal surface reads its keys");
    }
  }
  // A linkage file counts as a source of keys here, so --headless with --linkage alone is
  // accepted. Help and version are exempt because they need no session.
  if (options.surface == kHeadlessSurface && options.keysPath.empty() &&
      options.linkagePath.empty() && !options.help && !options.version) {
    wrong("the headless surface needs --keys FILE");
  }
  // Relies on the default set for --keys above: "--snapshots DIR --keys FILE" has become headless
  // and passes, while "--snapshots DIR" alone still has an empty surface and is refused.
  if (options.surface != kHeadlessSurface &&
      (!options.snapshotDirectory.empty() || !options.transcriptPath.empty())) {
    wrong("--snapshots and --transcript work only with the headless surface");
  }
  return options;
}

// Lists only the options that were given, each with its name beside its path. The paths are passed
// on as typed, so an input path may be "-" for standard input.
OutputPlan outputPlan(const Options& options) {
  OutputPlan plan;
  if (!options.keysPath.empty()) plan.inputs.push_back({"--keys", options.keysPath});
  if (!options.linkagePath.empty()) plan.inputs.push_back({"--linkage", options.linkagePath});
  const auto output = [&](const char* option, const std::string& path, OutputKind kind) {
    if (!path.empty()) plan.outputs.push_back({option, path, kind});
  };
  output("--snapshots", options.snapshotDirectory, OutputKind::Folder);
  output("--transcript", options.transcriptPath, OutputKind::File);
  output("--csv", options.csvPath, OutputKind::File);
  output("--pictures", options.picturesDirectory, OutputKind::Folder);
  output("--record", options.recordPath, OutputKind::File);
  return plan;
}

}  // namespace torvek
