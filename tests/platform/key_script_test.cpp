// Key scripts: characters, line ends, named keys, comments and the errors.
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvek {
namespace {

// Checks the key-script text format in both directions. Tables of scripts go through
// parseKeyScript, and the keys, or the message of the KeyScriptError, are compared with the
// expected ones. Then keyScriptText writes keys as text that parseKeyScript must turn back into
// the same keys. characterKey makes a key from a character code and extendedKey one from a scan
// code; kEnter, code 13, is what a line end in a script stands for.
constexpr Key kEnter = characterKey(13);

struct ScriptCase {
  std::string script;
  std::vector<Key> keys;
};

TEST(KeyScript, TypesCharactersLineEndsAndNamedKeys) {
  // CR LF counts as one line end, and names may be in either case. In "{{}" the doubled brace
  // gives one '{' and the '}' left over is an ordinary character. A '#' opens a comment only at
  // the start of a line, and the comment's own line end types nothing. UTF-8 text becomes single
  // bytes of the PC character set.
  const ScriptCase cases[] = {
      {"1,2\n", {characterKey('1'), characterKey(','), characterKey('2'), kEnter}},
      {"a\r\nb", {characterKey('a'), kEnter, characterKey('b')}},
      {"{ENTER}{esc}{TAB}{BS}", {kEnter, characterKey(27), characterKey(9), characterKey(8)}},
      {"{DEL}{INS}{HOME}{END}",
       {extendedKey(83), extendedKey(82), extendedKey(71), extendedKey(79)}},
      {"{LEFT}{RIGHT}{UP}{DOWN}",
       {extendedKey(75), extendedKey(77), extendedKey(72), extendedKey(80)}},
      {"{PGUP}{PGDN}{F1}{F10}{F12}",
       {extendedKey(73), extendedKey(81), extendedKey(59), extendedKey(68), extendedKey(134)}},
      {"{CTRL+C}{CTRL+U}{CTRL+LEFT}{CTRL+RIGHT}{CTRL+END}",
       {characterKey(3), characterKey(21), extendedKey(115), extendedKey(116), extendedKey(117)}},
      {"{{}", {characterKey('{'), characterKey('}')}},
      {"# a comment line\nY\n", {characterKey('Y'), kEnter}},
      {"x # not a comment",
       {characterKey('x'), characterKey(' '), characterKey('#'), characterKey(' '),
        characterKey('n'), characterKey('o'), characterKey('t'), characterKey(' '),
        characterKey('a'), characterKey(' '), characterKey('c'), characterKey('o'),
        characterKey('m'), characterKey('m'), characterKey('e'), characterKey('n'),
        characterKey('t')}},
      {"\xC3\xA9\xE2\x94\x82", {characterKey(0x82), characterKey(0xB3)}},  // e-acute, box line
      {"", {}},
  };
  for (const ScriptCase& c : cases) {
    EXPECT_EQ(parseKeyScript(c.script), c.keys) << c.script;
  }
}

struct ErrorCase {
  std::string script;
  std::string message;
};

TEST(KeyScript, ErrorsNameTheLineAndColumn) {
  // Lines and columns count from 1 and point at the start of the offending item: in " c{NOPE}" the
  // blank is column 1, c column 2 and the brace column 3. The NUL case needs its explicit length,
  // as the string would otherwise end at the NUL. The euro sign is valid UTF-8, so it gets a
  // message of its own.
  const ErrorCase cases[] = {
      {"ab\n c{NOPE}", "key script line 2, column 3: unknown key name {NOPE}"},
      {"{ENTER", "key script line 1, column 1: '{' without a closing '}' (write {{ for a brace)"},
      {"{ENTER\n}",
       "key script line 1, column 1: '{' without a closing '}' (write {{ for a brace)"},
      {std::string("a\0b", 3), "key script line 1, column 2: a NUL byte is not a key"},
      {"\xFF", "key script line 1, column 1: invalid UTF-8"},
      {"ok\n\xE2\x82", "key script line 2, column 1: invalid UTF-8"},
      {"\xE2\x82\xAC",
       "key script line 1, column 1: a character the PC character set does not have"},
  };
  for (const ErrorCase& c : cases) {
    try {
      parseKeyScript(c.script);
      // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const KeyScriptError& e) {
      EXPECT_EQ(e.message, c.message);
    }
  }
}

TEST(KeyScript, UnreadableFileIsAClearError) {
  try {
    readKeyScript("/nonexistent/keys.txt");
    FAIL();
  } catch (const KeyScriptError& e) {
    EXPECT_NE(e.message.find("cannot read key script /nonexistent/keys.txt"), std::string::npos);
  }
}

}  // namespace
}  // namespace torvek

namespace torvek {
namespace {

// Every key there is, written as key-script text, reads back as that key: at the start of a
// line (where "#" would begin a comment) and after another character.
TEST(KeyScript, EveryKeyWrittenAsTextReadsBackAsItself) {
  // 255 codes and 255 scans, each in two positions, make 1020 round trips. Zero is left out
  // because the numbered forms refuse it.
  std::vector<Key> keys;
  for (int code = 1; code < 256; ++code)
    keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
  for (int scan = 1; scan < 256; ++scan)
    keys.push_back(extendedKey(static_cast<std::uint8_t>(scan)));
  for (const Key& key : keys) {
    for (const bool atLineStart : {true, false}) {
      const std::string text = (atLineStart ? "" : "x") + keyScriptText(key, atLineStart);
      std::vector<Key> expected;
      if (!atLineStart) expected.push_back(characterKey('x'));
      expected.push_back(key);
      EXPECT_EQ(parseKeyScript(text), expected)
          << "code " << int{key.code} << ", scan " << int{key.scan} << ": " << text;
    }
  }
  // Plain keys stay plain, the rest is named where a name exists.
  EXPECT_EQ(keyScriptText(characterKey('7'), true), "7");
  EXPECT_EQ(keyScriptText(characterKey(13), false), "\n");
  EXPECT_EQ(keyScriptText(characterKey('{'), false), "{{");
  // At the start of a line a plain '#' would be read as a comment and the key lost, so it is
  // written by its number.
  EXPECT_EQ(keyScriptText(characterKey('#'), true), "{CODE 35}");
  EXPECT_EQ(keyScriptText(characterKey('#'), false), "#");
  EXPECT_EQ(keyScriptText(characterKey(27), false), "{ESC}");
  EXPECT_EQ(keyScriptText(characterKey(1), false), "{CODE 1}");
  EXPECT_EQ(keyScriptText(extendedKey(59), false), "{F1}");
  EXPECT_EQ(keyScriptText(extendedKey(30), false), "{SCAN 30}");
  EXPECT_EQ(keyScriptText(characterKey(0x82), false), "\xC3\xA9");  // e-acute
}

TEST(KeyScript, NumberedKeysNeedANumberUpTo255) {
  // Both ends of the range, 1 and 255, are accepted.
  EXPECT_EQ(parseKeyScript("{code 7}{SCAN 1}{SCAN 255}"),
            (std::vector<Key>{characterKey(7), extendedKey(1), extendedKey(255)}));
  // 0 and 256 lie just outside the range; a missing number and one that is not digits must fail
  // too, rather than count as zero.
  for (const char* wrong :
       {"{CODE 0}", "{SCAN 0}", "{CODE 256}", "{SCAN}", "{SCAN x}", "{CODE 1000}"}) {
    EXPECT_THROW(parseKeyScript(wrong), KeyScriptError) << wrong;
  }
}

}  // namespace
}  // namespace torvek
