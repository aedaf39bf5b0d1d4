// var(), len() and sizeof() where no process is read: outside every scope, on a file, and where
// the build reads no debug information (Windows), each NaN with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/Expression.h"
#include "model/ExpressionSource.h"
#include "model/Settings.h"
#include "model/VariableLookup.h"

using namespace model;

namespace {

TEST(VariableNames, AreNaNWithTheirReasonWithoutAProcess) {
  EXPECT_TRUE(std::isnan(Evaluate(u"var(\"g\")")));  // outside every scope
  FileSetting file;
  file.path = u"no-such-file.bin";
  const std::string expected = VariablesAvailable()
                                   ? "variables need a process: file \"no-such-file.bin\" has no modules"
                                   : "variables are not available in this build: it reads no debug information";
  for (const char16_t* text : {u"var(\"g.frame\")", u"len(\"g\") + 1", u"2 * sizeof(\"g[3]\")"}) {
    const ExpressionSourceScope scope(&file);
    EXPECT_TRUE(std::isnan(Evaluate(text)));
    EXPECT_EQ(scope.FirstFailure().kind, ExpressionFailureKind::VariableUnresolved);
    EXPECT_EQ(scope.FirstFailure().message, expected);
  }
}

}  // namespace
