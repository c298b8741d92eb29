#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/foundation/DispatchQueue.h"

namespace kit {

// What a notification carries besides its name: any values by key (images, rectangles, texts).
using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  std::shared_ptr<void> object;
  UserInfo userInfo;

  // The entry under `key` when it holds a T, else nullptr.
  template <typename T>
  const T* get(const std::string& key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
  }
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;
  using Token = std::uint64_t;

  static NotificationCenter& defaultCenter();

  // `queue` null: the observer runs on the posting thread, before `post` returns. An observer
  // removed before its turn (by an earlier observer of the same post, another thread, or before
  // its queue runs the delivery) is not called.
  Token addObserver(const std::string& name, Observer observer,
                    std::shared_ptr<DispatchQueue> queue = nullptr);
  // The observer goes away with its owner: it is never called once the owner is gone.
  Token addObserver(std::weak_ptr<void> owner, const std::string& name, Observer observer,
                    std::shared_ptr<DispatchQueue> queue = nullptr);
  void removeObserver(Token token);
  // Removes every observer added with this owner.
  void removeObservers(const void* owner);

  void post(const std::string& name, std::shared_ptr<void> object = nullptr, UserInfo userInfo = {});

  std::size_t observerCount(const std::string& name) const;
  // Drops every observer (between tests).
  void reset();

 private:
  struct Entry {
    Token token;
    std::string name;
    Observer observer;
    std::shared_ptr<DispatchQueue> queue;
    bool owned = false;
    std::weak_ptr<void> owner;
    const void* ownerKey = nullptr;
    // Cleared when the entry is removed; deliveries already under way read it.
    std::shared_ptr<std::atomic<bool>> active = std::make_shared<std::atomic<bool>>(true);
  };
  // Removes the entries `pick` selects and marks them inactive. Caller holds `mutex_`.
  template <typename Pick>
  void eraseLocked(Pick pick);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace kit
