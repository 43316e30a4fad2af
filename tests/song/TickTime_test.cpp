/*
 * Checks the conversion of song ticks to milliseconds, the tempo in beats per minute and the text
 * forms of positions and durations. The time is the segment's start time plus the tick distance
 * times tempo / (division * 1000), rounded half to even and kept in 32 bits. Fixed tables pin down
 * the edge cases, and two seeded random tests compare the function with a floating-point formula
 * and with exact 128-bit arithmetic.
 */
#include "song/TickTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zelbrin {
namespace {

// The fields stand in the order of calculate_AbsTime's parameters, followed by the result. Tempo
// is in microseconds per quarter note and division in ticks per quarter note, so 480 ticks at
// 500000 and division 480 take 500 ms.
struct TimeCase {
  uint32_t ticks, tempo, segmentTicks;
  uint16_t division;
  uint32_t segmentTime, expected;
};

TEST(CalculateAbsTime, RoundsToNearestWithTiesToEven) {
  const TimeCase cases[] = {
      {480, 500000, 0, 480, 0, 500},
      {1, 500000, 0, 480, 0, 1},  // 1.0417
      {1440, 500000, 0, 480, 0, 1500},
      {1, 500000, 0, 96, 0, 5},    // 5.208
      {1, 600000, 0, 384, 0, 2},   // 1.5625
      {4, 600000, 0, 384, 0, 6},   // 6.25
      {1, 500000, 0, 1000, 0, 0},  // 0.5
      {3, 500000, 0, 1000, 0, 2},  // 1.5
      {5, 500000, 0, 1000, 0, 2},  // 2.5
      {1440, 250000, 960, 480, 1000, 1250},
      // Before the segment start: the same rounding on the negative side.
      {0, 500000, 1, 1000, 100, 100},  // -0.5
      {0, 500000, 3, 1000, 100, 98},   // -1.5
      {0, 500000, 5, 1000, 100, 98},   // -2.5
      {0, 500000, 2, 1000, 100, 99},   // -1.0
      // The result wraps in 32 bits.
      {0, 500000, 480, 480, 0, 0xFFFFFFFFu - 499},
      {480, 500000, 0, 480, 0xFFFFFFFFu, 499},
      // Largest distance and tempo: the product needs all 64 bits, the time keeps its low 32.
      {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 0, 1262720385},  // 18446744065119617.025
      {0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0, 3032246911},  // the same, negative
      {0xFFFFFFFFu, 4294967100u, 0, 1, 0, 425201762},   // 18446743227600994.5, even
      {0xFFFFFFFFu, 4294966900u, 0, 1, 0, 3861175600},  // 18446742368607535.5, odd
      {5, 0, 0, 480, 7, 7},                             // tempo 0 does not move time
  };
  for (const TimeCase& c : cases) {
    EXPECT_EQ(calculate_AbsTime(c.ticks, c.tempo, c.segmentTicks, c.division, c.segmentTime), c.expected)
        << "ticks " << c.ticks << " tempo " << c.tempo << " segment " << c.segmentTicks << " division "
        << c.division;
  }
}

// There is no quotient to form with division 0, so the tick distance is ignored, whether the tick
// lies behind the segment start or before it.
TEST(CalculateAbsTime, DivisionZeroGivesTheSegmentTime) {
  EXPECT_EQ(calculate_AbsTime(480, 500000, 0, 0, 0), 0u);
  EXPECT_EQ(calculate_AbsTime(100000, 500000, 960, 0, 1234), 1234u);
  EXPECT_EQ(calculate_AbsTime(0, 500000, 960, 0, 1234), 1234u);
}

// The integer arithmetic must give what extended-precision floating point, rounded half to even,
// gives for the distances and tempos that real songs have.
TEST(CalculateAbsTime, MatchesExtendedPrecisionFormula) {
  // The fixed seed gives the same inputs on every run, so a failure can be repeated.
  std::mt19937_64 random(20240601);
  std::uniform_int_distribution<uint32_t> tickDist(0, 20000000);
  std::uniform_int_distribution<uint32_t> tempoDist(1, 0xFFFFFF);
  std::uniform_int_distribution<uint32_t> divisionDist(1, 0xFFFF);
  const uint16_t commonDivisions[] = {24, 96, 120, 192, 240, 384, 480, 960, 1000};
  for (int i = 0; i < 200000; ++i) {
    const uint32_t ticks = tickDist(random);
    const uint32_t segmentTicks = tickDist(random);
    const uint32_t tempo = tempoDist(random);
    // Odd rounds draw a random division and even ones take a common value. Since 2 and 9 share no
    // factor, the even values of i still reach all nine entries.
    const auto division = static_cast<uint16_t>(i % 2 ? divisionDist(random) : commonDivisions[i % 9]);
    const long double d =
        static_cast<long double>(static_cast<int64_t>(ticks) - static_cast<int64_t>(segmentTicks));
    // nearbyint follows the current rounding mode, which is half to even by default: 2.5 gives 2
    // and 3.5 gives 4.
    const long double x = std::nearbyint(d * tempo / division / 1000);
    // Goes through a signed 64-bit value because x can be negative or larger than 32 bits. The
    // last cast then wraps the sum just as the function does.
    const auto expected = static_cast<uint32_t>(1000 + static_cast<int64_t>(x));
    ASSERT_EQ(calculate_AbsTime(ticks, tempo, segmentTicks, division, 1000), expected)
        << ticks << " " << segmentTicks << " " << tempo << " " << division;
  }
}

// Over the whole range of its inputs the result equals the exactly rounded quotient, kept in 32 bits.
TEST(CalculateAbsTime, MatchesExactQuotientOverTheFullRange) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<uint32_t> any32;
  std::uniform_int_distribution<uint32_t> divisionDist(1, 0xFFFF);
  for (int i = 0; i < 200000; ++i) {
    const uint32_t ticks = any32(random), segmentTicks = any32(random), tempo = any32(random);
    const auto division = static_cast<uint16_t>(divisionDist(random));
    const uint32_t segmentTime = any32(random);
    const bool negative = ticks < segmentTicks;
    // Works on the size of the distance and leaves the sign for the end. Subtracting the smaller
    // tick from the larger keeps the unsigned difference from wrapping.
    const unsigned __int128 num =
        static_cast<unsigned __int128>(negative ? segmentTicks - ticks : ticks - segmentTicks) * tempo;
    const unsigned __int128 den = division * 1000u;
    unsigned __int128 q = num / den;
    const unsigned __int128 r = num % den;
    // Rounds half to even by hand. With division 1 the divisor is 1000: 1500 gives q 1 and r 500,
    // a tie on an odd q, so 2; 2500 ties on an even q and stays 2.
    if (2 * r > den || (2 * r == den && q % 2 == 1)) ++q;
    // Cutting q to 32 bits loses nothing that matters, as the sum or difference wraps at 32 bits
    // anyway.
    const uint32_t expected =
        negative ? segmentTime - static_cast<uint32_t>(q) : segmentTime + static_cast<uint32_t>(q);
    ASSERT_EQ(calculate_AbsTime(ticks, tempo, segmentTicks, division, segmentTime), expected)
        << ticks << " " << segmentTicks << " " << tempo << " " << division;
  }
}

// The result is 60000000 / tempo, cut to a whole number: 916 gives 65502, while 915 would give
// 65573, more than 65535, and so gives 0. Tempo 0 also gives 0.
TEST(TempoToBPM, TruncatesAndRefusesTemposTooFastForSixteenBits) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {500000, 120}, {916, 65502},     {915, 0},      {600000, 100},
      {0, 0},        {0xFFFFFFFFu, 0}, {60000001, 0}, {59999999, 1},
  };
  for (const auto& [tempo, bpm] : cases) EXPECT_EQ(TempoToBPM(tempo), bpm) << tempo;
}

// Four beats make a bar. Bars and beats count from 1 and ticks from 0: 1000 ticks at division 480
// are two full beats and 40 ticks, so bar 1, beat 3, tick 40.
TEST(FormatBarBeatTick, PadsIntoFixedColumns) {
  const std::tuple<uint32_t, uint16_t, const char*> cases[] = {
      {1000, 480, "    1:   3:    40"},
      {0, 480, "    1:   1:      0"},
      {9, 480, "    1:   1:      9"},
      {479, 480, "    1:   1: 479"},
      {17280, 480, "  10:   1:      0"},  // bar 10
      {190079, 480, "  99:   4: 479"},    // last tick of bar 99
      {190080, 480, "100:   1:      0"},  // bar 100
      {4 * 96 * 1000 + 96 * 3 + 95, 96, "1001:   4:    95"},
      {1234, 0, "    1:   1: 1234"},  // no division: everything is the first beat
  };
  for (const auto& [ticks, division, text] : cases)
    EXPECT_EQ(FormatBarBeatTick(ticks, division), text) << ticks;
}

// Minutes appear from 60000 ms on. Days and hours come in together at 3600000 ms, so one hour
// already shows "0d". Negative durations count as zero.
TEST(FormatDuration, ShowsLargerUnitsOnlyWhenReached) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0s  0ms"},
      {59999, "59s  999ms"},
      {60000, "1m  0s  0ms"},
      {3599999, "59m  59s  999ms"},
      {3600000, "0d  1h  0m  0s  0ms"},
      {3723004, "0d  1h  2m  3s  4ms"},
      {90061001, "1d  1h  1m  1s  1ms"},
      {0xFFFFFFFFll, "49d  17h  2m  47s  295ms"},
      {-5, "0s  0ms"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(FormatDuration(ms), text) << ms;
}

// Minutes are not carried over into hours, so 3600 seconds read "60:00". Negative values show as
// "0:00".
TEST(FormatMinSec, TwoDigitSecondsAfterPlainMinutes) {
  const std::pair<int64_t, const char*> cases[] = {
      {65, "1:05"}, {0, "0:00"}, {59, "0:59"}, {600, "10:00"}, {3600, "60:00"}, {-3, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatMinSec(seconds), text) << seconds;
}

}  // namespace
}  // namespace zelbrin
