// The manual's synopsis of each command (docs/manual.md, which the manual page is made from) is
// the synopsis its --help prints, word for word, so that the two cannot drift apart; and every
// option the manual's opening synopsis shows is written there as --help writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace torvek::testing {
namespace {

namespace fs = std::filesystem;

std::string manualText() {
  return readFile(fs::path(TORVEK_SOURCE_DIR) / "docs" / "manual.md");
}

// The words of a text, as they read: markup (bold, italics, the backslash before "--") taken
// out, and the words "usage:" and "or:" that --help sets before its forms.
std::vector<std::string> readWords(const std::string& text) {
  std::string plain;
  for (const char c : text) {
    if (c != '*' && c != '\\') plain += c;
  }
  std::vector<std::string> words;
  std::istringstream in(plain);
  for (std::string word; in >> word;) {
    if (word != "usage:" && word != "or:") words.push_back(word);
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The synopsis at the head of a command's --help: its lines up to the first that neither
// starts with "usage:" nor is indented.
std::string helpSynopsis(const std::string& command) {
  const fs::path directory = freshDirectory("synopsis");
  const Run run = runShell(directory, "\"$1\" " + command + " --help > help.txt");
  EXPECT_EQ(run.status, 0) << run.stderrText;
  const std::string help = readFile(directory / "help.txt");
  fs::remove_all(directory);
  std::istringstream in(help);
  std::string synopsis;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("usage:", 0) != 0 && line.rfind(" ", 0) != 0) break;
    synopsis += line + "\n";
  }
  return synopsis;
}

// The paragraphs under a heading of the manual that are the synopsis: those that start with
// the command's name (or "and for every task:"), up to the first that does not.
std::string manualSynopsis(const std::string& heading, const std::string& command) {
  const std::string manual = manualText();
  const std::size_t at = manual.find("\n# " + heading + "\n");
  EXPECT_NE(at, std::string::npos) << heading;
  if (at == std::string::npos) return {};
  std::string synopsis;
  std::size_t from = manual.find('\n', at + 1) + 1;
  for (;;) {
    while (manual.compare(from, 1, "\n") == 0) ++from;
    const std::size_t end = manual.find("\n\n", from);
    const std::string paragraph = manual.substr(from, end - from);
    if (paragraph.rfind("**" + command + "**", 0) != 0 &&
        paragraph.rfind("and for every task:", 0) != 0) {
      break;
    }
    synopsis += paragraph + "\n";
    from = end;
  }
  return synopsis;
}

struct Synopsis {
  const char* command;  // the argument of torvek
  const char* heading;  // the manual's chapter
};

TEST(Synopsis, TheManualsSynopsisIsTheSynopsisOfHelp) {
  for (const Synopsis& s :
       {Synopsis{"analyse", "The analysis mode"}, Synopsis{"synthesise", "The synthesis mode"}}) {
    SCOPED_TRACE(s.command);
    const std::vector<std::string> help = readWords(helpSynopsis(s.command));
    ASSERT_GT(help.size(), 20u);
    const std::string manual = manualSynopsis(s.heading, std::string("torvek ") + s.command);
    EXPECT_EQ(joined(readWords(manual)), joined(help))
        << "docs/manual.md, under \"" << s.heading << "\", has the synopsis\n"
        << manual;
  }
}

// Each option of a synopsis with the word after it: "--step DEG", "--other-form" alone.
std::set<std::string> optionsWithValues(const std::string& text) {
  std::vector<std::string> words;
  for (std::string word : readWords(text)) {
    // "[--p1", "X,Y]", "--a|--b" as words of their own.
    for (char& c : word) {
      if (c == '[' || c == ']' || c == '|') c = ' ';
    }
    std::istringstream in(word);
    for (std::string part; in >> part;) words.push_back(part);
  }
  std::set<std::string> options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i].rfind("--", 0) != 0) continue;
    const bool valued = i + 1 < words.size() && words[i + 1].rfind("--", 0) != 0 &&
                        words[i + 1] != "options" && words[i + 1] != "...";
    options.insert(words[i] + (valued ? " " + words[i + 1] : ""));
  }
  return options;
}

TEST(Synopsis, TheOpeningSynopsisWritesEachOptionAsHelpDoes) {
  const std::string manual = manualText();
  const std::size_t from = manual.find("\n# Synopsis\n");
  ASSERT_NE(from, std::string::npos);
  const std::string opening = manual.substr(from, manual.find("\n# ", from + 1) - from);
  int checked = 0;
  for (const char* command : {"analyse", "synthesise"}) {
    SCOPED_TRACE(command);
    const std::string help = helpSynopsis(command);
    // --help lists "--a0 X,Y" with its value; a word after a flag is the next option's or
    // the synopsis's own, so flags count as themselves too.
    std::set<std::string> known = optionsWithValues(help);
    for (const std::string& option : std::set<std::string>(known)) {
      known.insert(option.substr(0, option.find(' ')));
    }
    std::istringstream lines(opening);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(std::string("**torvek ") + command + "**", 0) != 0) continue;
      for (const std::string& option : optionsWithValues(line)) {
        ++checked;
        EXPECT_TRUE(known.count(option))
            << "the opening synopsis writes \"" << option << "\", which --help does not";
      }
    }
  }
  EXPECT_GE(checked, 5);
}

}  // namespace
}  // namespace torvek::testing
