// The variable path parser: what it takes apart, what it refuses and the texts it names steps by.
#include <gtest/gtest.h>

#include <string>

#include "model/VariablePath.h"

using namespace model;

namespace {

// Gives texts to ParseVariablePath and checks the module, name, steps and error it returns, with
// no process involved. Accepted is one row of the first table: a null module means hasModule must
// be false, and a null whole leaves the path's text unchecked. The remaining tests cover the
// prefixes that name each step, the reasons for refusal, and the limits on length and steps.
struct Accepted {
  const char* text;
  const char* module;  // null: no module
  const char* name;
  const char* whole;  // the path as messages name it
  std::size_t steps;
};

// The expected whole is a normalised text: " m [ 2 ] [0x1F] . x " loses its spaces and its
// hexadecimal index becomes decimal, giving "m[2][31].x" with three steps. A leading "::" is
// dropped as well.
TEST(VariablePath, TakesApartModulesNamesAndSteps) {
  const Accepted cases[] = {
      {"g", nullptr, "g", "g", 0},
      {"libx.so!g.frame", "libx.so", "g", "g.frame", 1},
      {"ns::Class::member", nullptr, "ns::Class::member", "ns::Class::member", 0},
      {"::top", nullptr, "top", "top", 0},
      {" m [ 2 ] [0x1F] . x ", nullptr, "m", "m[2][31].x", 3},
      {"p->next->next->value", nullptr, "p", "p->next->next->value", 3},
      {"ns::Tmpl<int, std::pair<a, b>>::s.x", nullptr, "ns::Tmpl<int, std::pair<a, b>>::s", nullptr, 1},
      {"(anonymous namespace)::hidden", nullptr, "(anonymous namespace)::hidden", nullptr, 0},
      {"T<a!b>::x", nullptr, "T<a!b>::x", nullptr, 0},  // a '!' in template arguments names no module
      {"app!_under_score9[0]", "app", "_under_score9", "_under_score9[0]", 1},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.text);
    const VariablePathParse p = ParseVariablePath(c.text);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.path.hasModule, c.module != nullptr);
    // A null expectation cannot be compared as a string, so the check is skipped.
    if (c.module) {
      EXPECT_EQ(p.path.module, c.module);
    }
    EXPECT_EQ(p.path.name, c.name);
    if (c.whole) {
      EXPECT_EQ(p.path.text, c.whole);
    }
    EXPECT_EQ(p.path.steps.size(), c.steps);
  }
}

TEST(VariablePath, NamesEachStepByThePathUpToIt) {
  const VariablePathParse p = ParseVariablePath("g.frame[3]->x");
  ASSERT_TRUE(p.ok);
  // -1 asks for the name alone; Prefix(i) covers steps 0 to i, so Prefix(1) ends after "[3]".
  EXPECT_EQ(p.path.Prefix(-1), "g");
  EXPECT_EQ(p.path.Prefix(0), "g.frame");
  EXPECT_EQ(p.path.Prefix(1), "g.frame[3]");
  EXPECT_EQ(p.path.Prefix(2), "g.frame[3]->x");
  EXPECT_EQ(p.path.steps[1].index, 3u);
  EXPECT_EQ(p.path.steps[2].kind, VariablePath::Step::Kind::Arrow);
}

TEST(VariablePath, RefusesWhatIsNoPathWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "a variable name is expected"},
      {"!g", "no module before '!'"},
      {"g.", "a member name must follow '.'"},
      {"g->3", "a member name must follow '->'"},
      {"g[", "an index (a whole number) is expected"},
      {"g[3", "']' expected"},
      {"g[-1]", "an index (a whole number) is expected"},
      {"g[99999999999999999999]", "the index is too large"},
      {"g + 1", "unexpected '+'"},
      {"ns::", "a name must follow '::'"},
      {"T<int", "unbalanced '<'"},
      {"1abc", "a variable name is expected"},
  };
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    const VariablePathParse p = ParseVariablePath(text);
    EXPECT_FALSE(p.ok);
    // The reason may stand anywhere in the error, which can also quote the path and the position.
    EXPECT_NE(p.error.find(why), std::string::npos) << p.error;
  }
}

TEST(VariablePath, BoundsTheTextAndTheSteps) {
  // Both limits are inclusive: exactly kMaxText characters or kMaxSteps steps pass, and one more
  // is refused.
  EXPECT_TRUE(ParseVariablePath(std::string(VariablePath::kMaxText, 'a')).ok);
  EXPECT_FALSE(ParseVariablePath(std::string(VariablePath::kMaxText + 1, 'a')).ok);
  std::string steps = "p";
  for (std::size_t i = 0; i < VariablePath::kMaxSteps; ++i) steps += "->n";
  EXPECT_TRUE(ParseVariablePath(steps).ok);
  steps += "->n";
  const VariablePathParse p = ParseVariablePath(steps);
  EXPECT_FALSE(p.ok);
  // Checking the reason shows that the step limit refused the path, not the limit on its length.
  EXPECT_NE(p.error.find("more than 128 steps"), std::string::npos);
  // Characters of any kind end in a reason, not a crash.
  std::string noise;
  // Each byte value from 1 to 255 appears once.
  for (int c = 1; c < 256; ++c) noise.push_back(static_cast<char>(c));
  EXPECT_FALSE(ParseVariablePath(noise).ok);
}

}  // namespace
