/*
 * Checks how Error chains causes, shows them as text and carries a typed error upwards, and how
 * Result and fail hand such errors to a caller.
 */
#include "core/util/error.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

TEST(ErrorTest, DisplaysMessageThenEachCauseOutermostFirst) {
  const Error plain("Kunne ikke laste talemodellen");
  EXPECT_EQ(plain.display(), "Kunne ikke laste talemodellen");
  EXPECT_TRUE(plain.causes().empty());

  // Each constructor call flattens the error it is given, so three nested errors end as one
  // message and a list of two causes.
  const Error chained("Nedlasting feilet", Error("tidsavbrudd", Error("connect to 127.0.0.1")));
  EXPECT_EQ(chained.message(), "Nedlasting feilet");
  EXPECT_EQ(chained.causes(), (std::vector<std::string>{"tidsavbrudd", "connect to 127.0.0.1"}));
  EXPECT_EQ(chained.display(), "Nedlasting feilet: tidsavbrudd: connect to 127.0.0.1");
}

// A lower layer's error type, as a download's or the microphone's is.
struct DiskFull {
  std::string device;
  // A copyable type with a display() that gives a string meets TypedError, which Error::carrying
  // requires.
  std::string display() const { return "disken " + device + " er full"; }
};

TEST(ErrorTest, ATypedCauseKeepsItsTextInTheChainAndCanBeTakenBack) {
  const Error direct = Error::carrying(DiskFull{"sda"});
  EXPECT_EQ(direct.display(), "disken sda er full");
  ASSERT_NE(direct.typed_cause<DiskFull>(), nullptr);
  EXPECT_EQ(direct.typed_cause<DiskFull>()->device, "sda");

  // The typed error starts two levels down; each wrapping moves it to the new outermost Error, so
  // it is found without walking the chain.
  const auto wrapped =
      fail("Kunne ikke lagre", Error("history.json", Error::carrying(DiskFull{"sdb"})));
  EXPECT_EQ(wrapped.error().display(), "Kunne ikke lagre: history.json: disken sdb er full");
  ASSERT_NE(wrapped.error().typed_cause<DiskFull>(), nullptr) << "it travels up the chain";
  EXPECT_EQ(wrapped.error().typed_cause<DiskFull>()->device, "sdb");
  EXPECT_EQ(wrapped.error().typed_cause<std::string>(), nullptr) << "only as its own type";

  EXPECT_EQ(Error("plain").typed_cause<DiskFull>(), nullptr);
  // Equality compares the message and causes but not the typed error, so a carried DiskFull equals
  // a plain Error with the same text.
  EXPECT_EQ(Error::carrying(DiskFull{"sda"}), Error("disken sda er full"))
      << "equal when they say the same";
}

// Gives both outcomes of a Result: the plain int converts to a value, and zero or less becomes an
// error with one cause.
Result<int> parse_positive(int value) {
  if (value <= 0)
    return fail("not positive", Error("got " + std::to_string(value)));
  return value;
}

TEST(ErrorTest, ResultCarriesValueOrError) {
  EXPECT_EQ(parse_positive(3).value(), 3);
  const auto failed = parse_positive(-1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().display(), "not positive: got -1");
}

}  // namespace
}  // namespace vorla
