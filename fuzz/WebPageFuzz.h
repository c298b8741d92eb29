#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One page's bytes through everything the web view does with a page: parse, lay out at two
// widths, draw, hand over a picture, read its text and links. Returns "" when every invariant
// held, else what broke. Shared by the libFuzzer target and the corpus replay test.
std::string checkWebPage(const std::uint8_t* data, std::size_t size);
