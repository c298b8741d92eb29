#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/ApiError.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"

class ApiRetObj;

// What every API call hands back to its caller, on the main queue and at most once:
//  - error: set for a transport failure (worded for the user) or, on the calls that read the
//    envelope, for a "code" other than "0";
//  - resultData: the reply envelope, on the calls that build one;
//  - pharsedData: the processed reply (a dictionary or an array), null when there is none or the
//    reply did not parse; the caller may keep and change it;
//  - operation: the request, as the call returned it.
using ApiCompletion = std::function<void(const std::optional<ApiError>& error,
                                         const std::shared_ptr<ApiRetObj>& resultData,
                                         kit::Value pharsedData,
                                         const std::shared_ptr<kit::HttpRequest>& operation)>;
