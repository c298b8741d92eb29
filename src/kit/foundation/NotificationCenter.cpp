/*
 * Keeps observers in one list under a mutex and hands each posted notification to the entries that
 * match it. Posting copies those entries under the lock and calls them after releasing it, so an
 * observer may add, remove or post in turn. The copies share their active flag with the list,
 * which is how a removal reaches deliveries that have not begun.
 */
#include "kit/foundation/NotificationCenter.h"

#include <algorithm>

namespace kit {

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter();
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer,
                                                          std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  const Token token = next_++;
  entries_.push_back(Entry{token, name, std::move(observer), std::move(queue), false, {}, nullptr, std::make_shared<std::atomic<bool>>(true)});
  return token;
}

NotificationCenter::Token NotificationCenter::addObserver(std::weak_ptr<void> owner, const std::string& name,
                                                          Observer observer,
                                                          std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  const Token token = next_++;
  // The plain address is kept beside the weak pointer because removeObservers has only an address
  // to compare with.
  const void* key = owner.lock().get();
  entries_.push_back(Entry{token, name, std::move(observer), std::move(queue), true, std::move(owner), key,
                           std::make_shared<std::atomic<bool>>(true)});
  return token;
}

template <typename Pick>
void NotificationCenter::eraseLocked(Pick pick) {
  std::erase_if(entries_, [&](const Entry& e) {
    if (!pick(e)) return false;
    e.active->store(false);
    return true;
  });
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  eraseLocked([&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObservers(const void* owner) {
  // Null would otherwise match entries whose owner was already gone when they were added.
  if (!owner) return;
  std::lock_guard lock(mutex_);
  eraseLocked([&](const Entry& e) { return e.owned && e.ownerKey == owner; });
}

void NotificationCenter::post(const std::string& name, std::shared_ptr<void> object, UserInfo userInfo) {
  auto note = std::make_shared<Notification>(Notification{name, std::move(object), std::move(userInfo)});
  std::vector<Entry> matching;
  {
    std::lock_guard lock(mutex_);
    eraseLocked([](const Entry& e) { return e.owned && e.owner.expired(); });
    // An entry with an empty name receives notifications of every name.
    for (const auto& e : entries_)
      if (e.name.empty() || e.name == name) matching.push_back(e);
  }
  for (auto& e : matching) {
    auto deliver = [e, note] {
      if (!e.active->load()) return;
      std::shared_ptr<void> alive;
      if (e.owned) {
        // Holding the owner here keeps it alive until the observer returns.
        alive = e.owner.lock();
        if (!alive) return;
      }
      e.observer(*note);
    };
    if (e.queue)
      e.queue->async(std::move(deliver));
    else
      deliver();
  }
}

std::size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.name == name && !(e.owned && e.owner.expired());
  }));
}

void NotificationCenter::reset() {
  std::vector<Entry> gone;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the observers, and whatever they captured, are destroyed after the lock
    // is released.
    gone.swap(entries_);
  }
  for (const auto& e : gone) e.active->store(false);
}

}  // namespace kit
