// `torvek synthesise`'s table of options, the command line read by it and its --help.
#include "options/synthesise_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>

#include "reports/linkage_file.h"

namespace torvek::options {

using synthesis::PathPoint;
using synthesis::Task;

namespace {

// Builds the exception without throwing it, so each call site writes `throw error(...)`. The type
// is an alias of OptionError, which is why refusals made by wantsRefusal and parseNumbers are
// caught by the same handlers as these.
SynthesiseError error(const std::string& message) {
  return SynthesiseError{message};
}

// The file read whole through one descriptor, refused past kMaxLinkageFileBytes: a list of
// targets is a few kilobytes, and a device or a runaway file must not fill the memory.
std::string readSmallFile(const std::string& option, const std::string& path) {
  // Reads errno at the moment it is called, so it must be called straight after the system call
  // that failed, with nothing between them that could set errno. Once the descriptor is open, the
  // message is still built before closer's destructor runs, so the close cannot change the reason
  // given.
  const auto cannot = [&] {
    return error(option + ": cannot read " + path + ": " + std::strerror(errno));
  };
  // O_NONBLOCK is for the open itself: opening a FIFO that has no writer would otherwise wait
  // until one came. O_CLOEXEC keeps the descriptor out of any program started meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw cannot();
  // Closes the descriptor on each way out of the function, the throws in the loop included. It is
  // declared after the test for a failed open, so it never closes -1.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A FIFO or a terminal is read as it comes; the descriptor is blocking again for that.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  char buffer[65536];
  for (;;) {
    // One byte more than the limit is asked for, which is how a file that is too large is told
    // from one that just fits. A file of exactly the limit leaves room for 1, the next read
    // returns 0 and the text is accepted; one byte longer and the size test below refuses it.
    // Since that test throws past the limit, room is at least 1 here, and a read of 0 bytes cannot
    // be mistaken for the end of the file.
    const std::size_t room = reports::kMaxLinkageFileBytes + 1 - text.size();
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, room));
    // A signal that arrives before any byte is read is no failure of the file: the read is simply
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw cannot();
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each append, so the text never holds more than one byte over the limit,
    // whatever size the file claims or however long a device keeps sending.
    if (text.size() > reports::kMaxLinkageFileBytes) {
      throw error(option + ": " + path + " is larger than " +
                  std::to_string(reports::kMaxLinkageFileBytes >> 10) +
                  " kB, which no list of targets is");
    }
  }
  return text;
}

// A small CSV of numbers, a row per target; a first row that does not start with a number is a
// header. Blank lines and lines starting with # are skipped.
std::vector<std::vector<double>> readRows(const std::string& option, const std::string& path,
                                          const std::string& text, std::size_t least,
                                          std::size_t most, const char* form) {
  std::vector<std::vector<double>> rows;
  int number = 0;
  // Walks the text line by line without copying it. The step past the newline may leave `from` one
  // beyond the end, which stops the loop, so a final newline does not count as an extra empty
  // line.
  for (std::size_t from = 0; from < text.size();) {
    // When no newline is left, find gives npos, the largest value, and min turns it into the end
    // of the text: a last line without a newline is read like the others.
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line(text.data() + from, end - from);
    from = end + 1;
    // Counted before blank lines and comments are skipped, so that the number in a refusal is the
    // one an editor shows for that line.
    ++number;
    // Files with CRLF line ends leave a carriage return on the line, which would otherwise be
    // taken as part of its last number.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // parseNumbers allows no space around a number, so spaces and tabs are dropped first: "10, 20,
    // 45" is read as "10,20,45".
    std::string compact;
    for (char c : line) {
      if (c != ' ' && c != '\t') compact += c;
    }
    // The first character decides: "x,y,angle" is passed over as a header, while "-5,0,10" and
    // ".5,0,10" are rows of numbers. The cast to unsigned char is needed because isdigit is
    // undefined for negative values, which bytes outside ASCII can have.
    if (rows.empty() && number == 1 && !compact.empty() &&
        !(std::isdigit(static_cast<unsigned char>(compact[0])) || compact[0] == '-' ||
          compact[0] == '+' || compact[0] == '.')) {
      continue;  // the header
    }
    // parseNumbers knows the option but not the place, so its refusal is caught and thrown again
    // with the file and line in front, as in "poses.csv:3: ...".
    try {
      rows.push_back(parseNumbers(option, compact, least, most, form));
    } catch (const SynthesiseError& e) {
      throw error(path + ":" + std::to_string(number) + ": " + e.message);
    }
    // Tested after the row is added: 100000 rows are accepted and the next one is refused.
    if (rows.size() > 100000) throw error(option + ": " + path + " has too many rows");
  }
  return rows;
}

// A text whose first character that is not blank is a brace: JSON, a linkage file.
bool looksLikeJson(const std::string& text) {
  // An empty or wholly blank text finds no first character and is not JSON, so readPoses goes on
  // to read it as CSV.
  const std::size_t first = text.find_first_not_of(" \t\r\n\f\v");
  return first != std::string::npos && text[first] == '{';
}

// Takes the poses from either kind of file, told apart by content and not by the file's extension.
// They are appended to o.poses, so --pose and --poses may be given together and the poses stand in
// the order the options are handled.
void readPoses(SynthesiseOptions& o, const std::string& path) {
  o.inputs.push_back({"--poses", path});
  const std::string text = readSmallFile("--poses", path);
  if (looksLikeJson(text)) {
    // A linkage file with its task's poses, as --save-dir writes them.
    reports::LinkageDocument d;
    try {
      d = reports::parseLinkageDocument(text);
    } catch (const reports::LinkageFileError& e) {
      throw error(e.describe(path));
    }
    // A linkage file can be well formed and still carry no task; it is refused here by name,
    // before a design is attempted with no poses from it.
    if (d.taskPoses.empty()) throw error(path + ": the linkage file has no task poses");
    for (const reports::TaskPose& p : d.taskPoses) o.poses.push_back({p.point, p.angleDegrees});
  } else {
    // The least and the most are both 3, so row[0] to row[2] exist for each row that comes back.
    for (const auto& row : readRows("--poses", path, text, 3, 3, "x,y,angle")) {
      o.poses.push_back({{row[0], row[1]}, row[2]});
    }
  }
}

// Needs two or three numbers; both callers make sure of that, the --point rule and readRows with 2
// to 3. "10,20" gives a point with no crank angle, and "10,20,0" one with an angle of 0, which is
// not the same: the first asks for no timing.
PathPoint pathPoint(const std::vector<double>& v) {
  PathPoint p{{v[0], v[1]}, std::nullopt};
  if (v.size() == 3) p.crankDegrees = v[2];
  return p;
}

// The kinds --type takes, in the order of its words.
constexpr synthesis::LinkageKind kKinds[] = {
    synthesis::LinkageKind::CrankRocker, synthesis::LinkageKind::DoubleCrank,
    synthesis::LinkageKind::Crank, synthesis::LinkageKind::Any};

// Built from kKinds so that the words and the kinds share one order. The --type row uses the
// chosen word's index directly in kKinds, so a list of words made in any other way would pick the
// wrong kind.
std::vector<std::string> kindWords() {
  std::vector<std::string> words;
  for (const synthesis::LinkageKind kind : kKinds)
    words.push_back(synthesis::linkageKindName(kind));
  return words;
}

// X0,Y0,X1,Y1 with the corners in order.
synthesis::Region regionOf(const std::string& option, const OptionValue& v) {
  const std::vector<double>& n = v.numbers;
  // Expects four numbers, which the rules of both region options demand. Equal corners pass, so a
  // region may shrink to a line or a point: "0,0,5,0" is accepted, while "5,0,1,2" is refused
  // because 5 > 1. The corners are not swapped into order for the user.
  if (n[0] > n[2] || n[1] > n[3]) {
    throw wantsRefusal(option, "the corners X0,Y0,X1,Y1 with X0 <= X1 and Y0 <= Y1",
                       "\"" + v.text + "\"");
  }
  return {{n[0], n[1]}, {n[2], n[3]}};
}

using Row = OptionRow<SynthesiseOptions>;
using Value = OptionValue;
using S = SynthesiseOptions;

// Each row pairs an option's description with the function that stores its value in
// SynthesiseOptions. The description feeds the parser, the synopsis and the JSON alike, so an
// option is changed in one place, save for its position in kSynopsis. An empty task field means
// every task. Defaults written here are text, and the value used without the option comes from the
// structs, so the two must agree, as "10" for --keep does with `keep = 10`.
std::vector<Row> makeTable() {
  const std::string motion = "motion", function = "function", path = "path";
  const std::string motionOrPath = "motion,path";
  return {
      // Motion: the poses, and the pivots chosen.
      {{"--pose", ValueRule::numbers(3, 3, "X,Y,DEG"), "X,Y,DEG", "", motion,
        "a pose of the coupler: its point and direction", true},
       [](S& o, const Value& v) {
         o.poses.push_back({{v.numbers[0], v.numbers[1]}, v.numbers[2]});
       }},
      {{"--poses", ValueRule::inputFile(), "FILE.csv", "", motion,
        "the poses as rows x,y,angle, or a linkage file's task poses"},
       [](S& o, const Value& v) { readPoses(o, v.text); }},
      {{"--a1", ValueRule::point(), "X,Y", "", motion, "the first moving pivot, in the first pose"},
       [](S& o, const Value& v) { o.choices.a1 = v.point; }},
      {{"--b1", ValueRule::point(), "X,Y", "", motion,
        "the second moving pivot, in the first pose"},
       [](S& o, const Value& v) { o.choices.b1 = v.point; }},
      // The fixed pivots: chosen for motion, the fixed frame for path, where A0 stands for
      // function.
      {{"--a0", ValueRule::point(), "X,Y", "", "",
        "the first fixed pivot (motion, path); where A0 stands (function, default 0,0)"},
       [](S& o, const Value& v) { o.choices.a0 = o.path.a0 = o.function.a0 = v.point; }},
      {{"--b0", ValueRule::point(), "X,Y", "", motionOrPath, "the second fixed pivot"},
       [](S& o, const Value& v) { o.choices.b0 = o.path.b0 = v.point; }},
      // Function: precision pairs, or a function over a range.
      {{"--pair", ValueRule::numbers(2, 2, "IN,OUT in degrees"), "IN,OUT", "", function,
        "a precision pair: the crank's and the follower's direction", true},
       [](S& o, const Value& v) {
         // Appends, so repeated --pair options build the list in order.
         // checkSynthesiseOptionsTogether looks at whether this list is empty to tell pairs from a
         // function.
         o.function.pairs.push_back({v.numbers[0], v.numbers[1]});
       }},
      {{"--function", ValueRule::text(), "EXPR", "", function, "the function of x"},
       [](S& o, const Value& v) { o.expression = v.text; }},
      {{"--x", ValueRule::numbers(2, 2, "X0,X1"), "X0,X1", "", function, "the range of x"},
       [](S& o, const Value& v) {
         // The two ends are stored in the order given; this row does not compare them.
         o.function.x0 = v.numbers[0];
         o.function.x1 = v.numbers[1];
       }},
      {{"--input-range", ValueRule::angle(), "DEG", "", function,
        "how far the crank turns over the range of x"},
       [](S& o, const Value& v) { o.function.inputRange = v.number; }},
      {{"--output-range", ValueRule::angle(), "DEG", "", function,
        "how far the follower turns over the function's range"},
       [](S& o, const Value& v) { o.function.outputRange = v.number; }},
      {{"--input-start", ValueRule::angle(), "DEG", "", function,
        "the crank's direction at x0, from the ground line (default: searched)"},
       [](S& o, const Value& v) { o.function.inputStart = v.number; }},
      {{"--output-start", ValueRule::angle(), "DEG", "", function,
        "the follower's direction at x0, from the ground line (default: searched)"},
       [](S& o, const Value& v) { o.function.outputStart = v.number; }},
      {{"--points", ValueRule::count(3, 1000), "N", "3", function,
        "the precision points, at Chebyshev's spacing"},
       [](S& o, const Value& v) { o.function.points = v.count; }},
      {{"--fit", ValueRule::word({"least-squares", "minimax"}), "", "least-squares", function,
        "more than 3 points: the sum of squared angle errors least, or the largest"},
       [](S& o, const Value& v) {
         // v.word is the index in the list of words above: 0 is least-squares, 1 is minimax.
         // Reordering the words means changing this test as well.
         o.function.fit =
             v.word == 1 ? synthesis::FunctionFit::Minimax : synthesis::FunctionFit::LeastSquares;
       }},
      {{"--ground-length", ValueRule::positive(), "L", "1", function, "the length A0B0"},
       [](S& o, const Value& v) { o.function.groundLength = v.number; }},
      // Path: the points, and the search.
      {{"--point", ValueRule::numbers(2, 3, "X,Y or X,Y,DEG"), "X,Y[,DEG]", "", path,
        "a point of the path, with the crank's rotation from the first for timing", true},
       [](S& o, const Value& v) { o.path.points.push_back(pathPoint(v.numbers)); }},
      {{"--points-file", ValueRule::inputFile(), "FILE.csv", "", path,
        "the points as rows x,y or x,y,crank"},
       [](S& o, const Value& v) {
         // The file is noted in o.inputs before it is read, as readPoses does, so the list holds
         // the option and path of each file these two options name.
         o.inputs.push_back({"--points-file", v.text});
         const std::string text = readSmallFile("--points-file", v.text);
         for (const auto& row : readRows("--points-file", v.text, text, 2, 3, "x,y or x,y,crank")) {
           o.path.points.push_back(pathPoint(row));
         }
       }},
      {{"--closed", ValueRule::flag(), "", "", path,
        "the path closes: the crank turns fully (a last point may repeat the first)"},
       [](S& o, const Value&) { o.path.closed = true; }},
      {{"--ground-angle", ValueRule::angle(), "DEG", "", "function,path",
        "the ground line's direction A0->B0, counter-clockwise from +x (function: default 0)"},
       [](S& o, const Value& v) {
         // The row does not know which task is being read, so it fills the field of both tasks
         // that take the option; --a0 and --b0 do the same for theirs. Each task then reads only
         // its own struct.
         o.function.groundAngleDegrees = v.number;
         o.path.groundAngleDegrees = v.number;
       }},
      {{"--crank-angles", ValueRule::word({"relative", "absolute"}), "", "relative", path,
        "the points' crank angles: from the first point, or from the ground line"},
       [](S& o, const Value& v) { o.path.absoluteCrankAngles = v.word == 1; }},
      {{"--time", ValueRule::seconds(), "S", "3", path,
        "the search's ceiling in seconds (it ends sooner when it is done)"},
       [](S& o, const Value& v) { o.path.seconds = v.number; }},
      {{"--threads", ValueRule::count(1, 1024), "N", "", path,
        "the search's threads (default: every core)"},
       [](S& o, const Value& v) { o.path.threads = v.count; }},
      {{"--seed", ValueRule::count(0, 2147483647), "N", "1", path,
        "the random starts' seed, for a repeatable run with one thread"},
       [](S& o, const Value& v) { o.path.seed = static_cast<unsigned>(v.count); }},
      // Every task: the constraints a design is held to.
      {{"--type", ValueRule::word(kindWords()), "", "any", "",
        "the kind of four-bar: crank-rocker (the crank shortest), double-crank, crank (the "
        "driver turns fully) or any"},
       [](S& o, const Value& v) { o.constraints.kind = kKinds[v.word]; }},
      {{"--min-transmission", ValueRule::number(0, 90), "ANGLE", "", "",
        "the smallest transmission angle allowed, through the targets and over a crank's turn"},
       [](S& o, const Value& v) { o.constraints.minTransmissionDegrees = v.number; }},
      {{"--length-range", ValueRule::numbers(2, 2, "MIN,MAX"), "MIN,MAX", "", "",
        "the lengths every link must lie between"},
       [](S& o, const Value& v) {
         // Equal ends are accepted, and so is a minimum of 0: "10,80" and "10,10" pass, "80,10"
         // and "-1,5" do not. The rule in front has already made sure that there are two numbers.
         if (!(v.numbers[0] >= 0 && v.numbers[0] <= v.numbers[1])) {
           throw wantsRefusal("--length-range", "MIN,MAX with 0 <= MIN <= MAX",
                              "\"" + v.text + "\"");
         }
         o.constraints.minLength = v.numbers[0];
         o.constraints.maxLength = v.numbers[1];
       }},
      {{"--max-ratio", ValueRule::number(1, INFINITY), "R", "", "",
        "the longest link over the shortest, at most"},
       [](S& o, const Value& v) { o.constraints.maxRatio = v.number; }},
      {{"--fixed-region", ValueRule::numbers(4, 4, "X0,Y0,X1,Y1"), "X0,Y0,X1,Y1", "", "",
        "the rectangle A0 and B0 must lie in"},
       [](S& o, const Value& v) { o.constraints.fixedRegion = regionOf("--fixed-region", v); }},
      {{"--coupler-region", ValueRule::numbers(4, 4, "X0,Y0,X1,Y1"), "X0,Y0,X1,Y1", "", path,
        "the rectangle the coupler point must lie in, in the coupler's frame (A1 the origin, "
        "x along A1B1)"},
       [](S& o, const Value& v) { o.constraints.couplerRegion = regionOf("--coupler-region", v); }},
      // Every task: the designs kept and the outputs.
      {{"--keep", ValueRule::count(1, 1000), "N", "10", "", "how many designs are shown"},
       [](S& o, const Value& v) { o.keep = v.count; }},
      {{"--keep-defective", ValueRule::flag(), "", "", "",
        "show the designs with a defect or outside the constraints, marked"},
       [](S& o, const Value&) { o.keepDefective = true; }},
      {{"--format", ValueRule::word(reports::formatNameList("--output", reports::kDesigns)), "", "",
        "", "the designs' format (default: a table at a terminal, else CSV)"},
       [](S& o, const Value& v) {
         // Looks the format up by its name and not by the word's index. The rule's list of names
         // and this lookup are both given reports::kDesigns and "--output", and must go on naming
         // the same group for each accepted word to be found.
         o.format = reports::formatNamed(v.text, reports::kDesigns, "--output");
       }},
      {{"--output", ValueRule::outputFile(), "FILE", "", "",
        "the designs' file (default: standard output)"},
       [](S& o, const Value& v) { o.outputPath = v.text; }},
      {{"--plot", ValueRule::outputFile(), "FILE.svg", "", "",
        "the best design with its targets, as a picture"},
       [](S& o, const Value& v) { o.plotPath = v.text; }},
      {{"--plot-all", ValueRule::outputFile(), "FILE.svg", "", "",
        "every design shown, overlaid, each named in the legend"},
       [](S& o, const Value& v) { o.plotAllPath = v.text; }},
      {{"--dxf", ValueRule::outputFile(), "FILE.dxf", "", "", "the best design as a DXF drawing"},
       [](S& o, const Value& v) { o.dxfPath = v.text; }},
      {{"--dxf-all", ValueRule::outputFile(), "DIR", "", "",
        "each design as a DXF drawing, 001.dxf the best"},
       [](S& o, const Value& v) { o.dxfDir = v.text; }},
      {{"--save-dir", ValueRule::outputFile(), "DIR", "", "",
        "each design as a linkage file, 001.json the best"},
       [](S& o, const Value& v) { o.saveDir = v.text; }},
      {{"--curves", ValueRule::outputFile(), "FILE.csv", "", "",
        "the Burmester curves or points (motion), the structural error (function)"},
       [](S& o, const Value& v) { o.curvesPath = v.text; }},
      {{"--help", ValueRule::flag(), "", "", "", "this text", false, "-h", false},
       [](S& o, const Value&) { o.help = true; }},
  };
}

// Where each row stands in the synopsis.
constexpr const char kSynopsis[] =
    "usage: torvek synthesise motion {--pose} | {--poses}\n"
    "                 [{--a1} {--b1} | {--a0} {--b0}]   (2 or 3 poses)\n"
    "       torvek synthesise function {--pair} |\n"
    "                 {--function} {--x} {--input-range} {--output-range}\n"
    "                 [{--input-start}] [{--output-start}] [{--points}] [{--fit}]\n"
    "                 [{--ground-length}] [{--a0}] [{--ground-angle}]\n"
    "       torvek synthesise path {--point} | {--points-file}\n"
    "                 [{--closed}] [{--a0}] [{--b0} | {--ground-angle}]\n"
    "                 [{--crank-angles}] [{--time}]\n"
    "                 [{--threads}] [{--seed}] [{--coupler-region}]\n"
    "   and for every task: [{--type}]\n"
    "                 [{--min-transmission}] [{--length-range}]\n"
    "                 [{--max-ratio}] [{--fixed-region}]\n"
    "                 [{--keep}] [{--keep-defective}] [{--format}]\n"
    "                 [{--output}] [{--plot}] [{--plot-all}]\n"
    "                 [{--save-dir}] [{--curves}]\n"
    "                 [{--dxf}] [{--dxf-all}]\n";

}  // namespace

// Runs after the whole command line has been read, because the order of options is free and a
// conflict shows only at the end. `seen` tells what was given where the value alone cannot, since
// a field may hold its default. The first conflict found is thrown.
void checkSynthesiseOptionsTogether(const SynthesiseOptions& o, const std::set<std::string>& seen) {
  if (o.task == Task::Function) {
    // Any one of the four options that describe a function is enough to choose that way of giving
    // the task, and all four are then required. With only `--x 0,1`, the loop below stops at its
    // first entry and the refusal names --function.
    const bool byFunction = !o.expression.empty() || seen.count("--x") ||
                            seen.count("--input-range") || seen.count("--output-range");
    if (byFunction && !o.function.pairs.empty()) {
      throw error(kPairsOrFunction);
    }
    if (byFunction) {
      // The order of this list decides which option is named when several are absent.
      for (const char* needed : {"--function", "--x", "--input-range", "--output-range"}) {
        if (!seen.count(needed)) throw error(functionNeeds(needed));
      }
    } else if (seen.count("--points") || seen.count("--input-start") ||
               seen.count("--output-start")) {
      throw error(kOnlyWithFunction);
    }
  }
  // Stricter than for motion, where --pose and --poses add to each other.
  if (o.task == Task::Path && seen.count("--point") && seen.count("--points-file")) {
    throw error("give the points with --point or with --points-file, not both");
  }
  // No test of the task is needed: by the table --b0 belongs to motion and path, and
  // --ground-angle to function and path, so path is the one task that takes both.
  if (seen.count("--b0") && seen.count("--ground-angle")) {
    throw error("give --b0 or --ground-angle, not both: B0 sets the ground line's direction");
  }
  if (!o.curvesPath.empty() && o.task == Task::Path) {
    throw error(
        "--curves is for motion (the Burmester curves) and function (the structural "
        "error)");
  }
  // Counts the poses gathered from --pose and --poses together, so a file of three with one --pose
  // makes 4 and passes. This is why the files must be read before the check.
  if (!o.curvesPath.empty() && o.task == Task::Motion && o.poses.size() != 4 &&
      o.poses.size() != 5) {
    throw error("--curves writes the Burmester curves of 4 poses or the points of 5");
  }
}

namespace {

// The option that gave the targets: one of the two, or both.
std::string givenBy(const std::set<std::string>& seen, const std::string& one,
                    const std::string& file) {
  // With "--pose" and "--poses" both given the answer is "--pose or --poses", since a pose does
  // not remember where it came from. With neither given it is the first name, which does no harm
  // as there are then no targets to complain of.
  if (seen.count(one) && seen.count(file)) return one + " or " + file;
  return seen.count(file) ? file : one;
}

// The targets in the numbers a design is worked in, named by the options that gave them.
void checkRanges(const SynthesiseOptions& o, const std::set<std::string>& seen) {
  // All four checks are run before the loop starts, whatever the task, and the first problem in
  // this order is thrown. The structs of the other tasks still hold what they started with, so
  // those defaults must pass their own checks, or every task would be refused.
  for (const std::optional<std::string>& problem :
       {synthesis::posesOutOfRange(o.poses, givenBy(seen, "--pose", "--poses")),
        synthesis::choicesOutOfRange(o.choices),
        synthesis::pathOutOfRange(o.path.points, givenBy(seen, "--point", "--points-file")),
        synthesis::functionOutOfRange(o.function)}) {
    if (problem) throw error(*problem);
  }
}

}  // namespace

const std::vector<OptionRow<SynthesiseOptions>>& synthesiseOptionTable() {
  // Built on the first call and kept until the program ends, so the reference returned stays
  // valid. Building it on first use also means that makeTable, which asks other modules for kind
  // and format names, does not run during static initialisation unless something calls it then.
  static const std::vector<Row> table = makeTable();
  return table;
}

std::string synthesiseOptionsJson() {
  return optionTableJson(descriptionsOf(synthesiseOptionTable()));
}

// Reads the task from the first argument, lets the table's rows fill the options from the rest,
// then checks them together and against their ranges. A fresh SynthesiseOptions is filled on each
// call, and it is returned only when no check has thrown, unless help was asked for.
SynthesiseOptions parseSynthesiseOptions(const std::vector<std::string>& arguments) {
  SynthesiseOptions o;
  if (arguments.empty()) throw error("give the task: motion, function or path (see --help)");
  const std::string& task = arguments[0];
  if (task == "--help" || task == "-h") {
    o.help = true;
    return o;
  }
  // True for any first argument that begins with a dash. It is tested before the task words so
  // that `synthesise --pose 0,0,10` is told to put the task first, and not that "--pose" is an
  // unknown task.
  if (task.rfind("-", 0) == 0)
    throw error("give the task first: motion, function or path (see --help)");
  if (task == "motion") {
    o.task = Task::Motion;
  } else if (task == "function") {
    o.task = Task::Function;
  } else if (task == "path") {
    o.task = Task::Path;
  } else {
    throw error("the task is motion, function or path, not \"" + task + "\"");
  }
  OptionDialect dialect;
  dialect.flagsOnce = true;
  // Starts at index 1, past the task word. The rows' functions write into o as the options are
  // read, and the names given come back in parsed.given for the checks below.
  const ParsedOptions parsed =
      parseOptionRows(synthesiseOptionTable(), dialect, arguments, 1, task, o);
  // Returns before the checks, so that `synthesise function --x 0,1 --help` shows the help and
  // does not complain of the options still lacking.
  if (o.help) return o;
  // Conflicts come before ranges, so a command that mixes two ways of giving a task hears of that
  // first.
  checkSynthesiseOptionsTogether(o, parsed.given);
  checkRanges(o, parsed.given);
  // The path task has a `keep` of its own, which the --keep row does not set. It is copied here,
  // after the whole line is read, so that the default of 10 reaches it too.
  o.path.keep = o.keep;
  return o;
}

std::string synthesiseSynopsis() {
  // kSynopsis gives the layout and the table the options named in its braces. A new row in the
  // table therefore also needs its place in kSynopsis to appear here.
  return synopsisText(descriptionsOf(synthesiseOptionTable()), kSynopsis);
}

// Only the synopsis follows the table. The prose below it is fixed text that names options and
// file names such as 001.json, so it has to be changed by hand along with them.
std::string synthesiseUsageText() {
  return synthesiseSynopsis() +
         "Designs a four-bar for the task: the coupler through 2 or more poses (motion), the\n"
         "follower's angle as a function of the crank's (function), or the coupler point through\n"
         "points (path). Every design is checked by the analysis: it must reach the targets in\n"
         "order on one branch with its driver turning one way; designs with a defect are left\n"
         "out unless --keep-defective. --save-dir writes each design as a linkage file\n"
         "(001.json, best first) that `torvek analyse FILE` opens. --plot draws the best design\n"
         "with its targets, --plot-all every design shown, overlaid; --dxf draws the best design\n"
         "and --dxf-all each one (001.dxf, ...; it may be the --save-dir folder) as\n"
         "`torvek analyse FILE --dxf` draws its linkage file.\n";
}

}  // namespace torvek::options
