#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One reply body through the whole reply road: cleanup, parse, envelope. Returns "" when every
// invariant held, else what broke. Shared by the libFuzzer target and the corpus replay test.
std::string checkReplyProcessing(const std::uint8_t* data, std::size_t size);
