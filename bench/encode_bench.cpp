// The body transform over a large buffer: the block form against the byte
// loop it replaces.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "crypt/format/body_transform.h"

namespace {

// Times the body transform in place over one buffer, as a single EncodeBlock call per pass and as
// one Encode call per byte, both with this key and both reporting bytes per second so that the
// rates compare directly.
vsx::KeyBits MixedKey() {
  vsx::KeyBits key{};
  for (std::size_t i = 0; i < key.size(); i += 3) key[i] = 1;
  return key;
}

void BM_EncodeBlock(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5a);
  vsx::BodyTransform transform(MixedKey());
  // Buffer and transform outlive the pass, so each pass encodes what the one before left.
  for (auto _ : state) {
    transform.EncodeBlock(std::span(buffer));
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncodeBlock)->Arg(2 << 20)->Arg(64 << 20);

void BM_EncodeByByte(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)), 0x5a);
  vsx::BodyTransform transform(MixedKey());
  for (auto _ : state) {
    for (std::uint8_t& b : buffer) b = transform.Encode(b);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// Shares only the 64 MiB size with the block form, so compare those two rows.
BENCHMARK(BM_EncodeByByte)->Arg(64 << 20);

}  // namespace
