#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/media/PhotoAlbum.h"

// The newest photo of the saved-photos album, for a button that previews what the album holds.
namespace lastAsset {

// (the asset with its square thumbnail, no error) or (nothing, the refusal).
using Callback = std::function<void(const std::optional<kit::PhotoAsset>& asset, const kit::ImagePtr& thumbnail,
                                    const std::optional<std::string>& error)>;

inline constexpr int kThumbnailSide = 150;

// Returns at once; the listing and the thumbnail are made off the main thread and the callback
// runs on the main queue, at most once: with the newest photo (videos left out), or with the error
// when access to the album is refused. An album without photos calls nothing; so does no callback.
void latestAsset(Callback callback);

}  // namespace lastAsset
