#pragma once
// Writes Standard MIDI File bytes for test fixtures, including deliberately broken ones.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin::test {

using Bytes = std::vector<uint8_t>;

/// Variable-length quantity, most significant group first.
Bytes Vlq(uint32_t value);
/// Big-endian number of n bytes.
Bytes BigEndian(uint32_t value, int n);

/// The bytes of one MTrk chunk body, built event by event.
class TrackBuilder {
 public:
  /// Channel event with its status byte: delta, status, data bytes.
  TrackBuilder& Event(uint32_t delta, uint8_t status, uint8_t data1);
  TrackBuilder& Event(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2);
  /// Data bytes only: relies on running status.
  TrackBuilder& Running(uint32_t delta, uint8_t data1);
  TrackBuilder& Running(uint32_t delta, uint8_t data1, uint8_t data2);
  TrackBuilder& NoteOn(uint32_t delta, uint8_t channel, uint8_t note, uint8_t velocity);
  TrackBuilder& NoteOff(uint32_t delta, uint8_t channel, uint8_t note, uint8_t velocity = 0);
  TrackBuilder& Program(uint32_t delta, uint8_t channel, uint8_t program);
  /// Meta event with its length written as a VLQ of the payload size.
  TrackBuilder& Meta(uint32_t delta, uint8_t type, const Bytes& payload);
  TrackBuilder& Meta(uint32_t delta, uint8_t type, const std::string& text);
  /// Meta event whose declared length differs from the payload that follows.
  TrackBuilder& MetaWithLength(uint32_t delta, uint8_t type, uint32_t declaredLength, const Bytes& payload);
  TrackBuilder& Text(uint32_t delta, const std::string& text) { return Meta(delta, 0x01, text); }
  TrackBuilder& Lyric(uint32_t delta, const std::string& text) { return Meta(delta, 0x05, text); }
  TrackBuilder& TrackName(uint32_t delta, const std::string& text) { return Meta(delta, 0x03, text); }
  TrackBuilder& Tempo(uint32_t delta, uint32_t microsPerQuarter);
  TrackBuilder& TimeSig(uint32_t delta, uint8_t num, uint8_t denomPow2, uint8_t clocks = 24, uint8_t n32 = 8);
  /// SysEx event: delta, F0, VLQ length, body (body must end with F7 for a well-formed message).
  TrackBuilder& SysEx(uint32_t delta, const Bytes& bodyAfterF0);
  TrackBuilder& SysExWithLength(uint32_t delta, uint32_t declaredLength, const Bytes& bodyAfterF0);
  /// Escape event: delta, F7, VLQ length, bytes.
  TrackBuilder& Escape(uint32_t delta, const Bytes& bytes);
  TrackBuilder& EndOfTrack(uint32_t delta = 0);
  /// Any bytes, as they stand.
  TrackBuilder& Raw(const Bytes& bytes);

  const Bytes& Body() const { return body_; }

 private:
  Bytes body_;
};

/// A whole file: header, tracks, optional RIFF wrapper and truncation.
class SmfBuilder {
 public:
  SmfBuilder(uint16_t format, uint16_t division) : format_(format), division_(division) {}
  /// Track count written into the header; defaults to the number of tracks added.
  SmfBuilder& DeclaredTracks(uint16_t n);
  SmfBuilder& HeaderLength(uint32_t n);
  SmfBuilder& AddTrack(const TrackBuilder& track);
  /// Track chunk whose length field says declaredLength instead of the body's size.
  SmfBuilder& AddTrackWithLength(const TrackBuilder& track, uint32_t declaredLength);
  /// Stray bytes written before the next MTrk.
  SmfBuilder& Garbage(const Bytes& bytes);

  Bytes Build() const;
  /// The file inside a RIFF RMID wrapper (20 bytes before "MThd").
  Bytes BuildRiff() const;

 private:
  uint16_t format_;
  uint16_t division_;
  int declaredTracks_ = -1;
  uint32_t headerLength_ = 6;
  int trackCount_ = 0;
  Bytes chunks_;
};

/// Keeps only the first n bytes.
Bytes Truncate(Bytes bytes, size_t n);
/// Writes bytes to a file; returns the path.
std::string WriteTempFile(const Bytes& bytes, const std::string& name);
/// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir();

}  // namespace zelbrin::test
