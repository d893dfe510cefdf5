#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui::detail {

// The reusable views of one list (cells, headers, supplementary views), shared by TableView and
// CollectionView: the factory registered under each key (a reuse identifier, or a kind and an
// identifier) and the views waiting under it. Main thread, as its list.
template <class Key, class V>
class ReusePool {
 public:
  using Ptr = std::shared_ptr<V>;
  using Factory = std::function<Ptr()>;

  void registerFactory(const Key& key, Factory factory) { factories_[key] = std::move(factory); }
  bool isRegistered(const Key& key) const { return factories_.count(key) != 0; }

  // A view waiting under the key, prepared for reuse where its kind has that step; else a new one from
  // the key's factory, handed to `made` first. Null when nothing waits and no factory is registered
  // (the caller says so in its own words) or when the factory gave nothing.
  template <class Made>
  Ptr dequeue(const Key& key, Made&& made) {
    if (auto queued = queues_.find(key); queued != queues_.end() && !queued->second.empty()) {
      Ptr view = std::move(queued->second.back());
      queued->second.pop_back();
      if constexpr (requires { view->prepareForReuse(); }) view->prepareForReuse();
      return view;
    }
    auto factory = factories_.find(key);
    if (factory == factories_.end()) return nullptr;
    Ptr view = factory->second();
    if (view) made(*view);
    return view;
  }

  // A view that left the visible area, hidden and kept under the key for the next dequeue.
  void enqueue(const Key& key, Ptr view) {
    view->setHidden(true);
    queues_[key].push_back(std::move(view));
  }
  // The same for a view that carries its key; one without a key (made by the data source itself, not
  // for reuse) is hidden and leaves its superview instead.
  void recycle(const Key& key, Ptr view) {
    if (isEmptyKey(key)) {
      view->setHidden(true);
      view->removeFromSuperview();
    } else {
      enqueue(key, std::move(view));
    }
  }

  std::size_t queuedCount() const {
    std::size_t count = 0;
    for (const auto& [key, queue] : queues_) count += queue.size();
    return count;
  }

 private:
  static bool isEmptyKey(const std::string& identifier) { return identifier.empty(); }
  // (kind, identifier): the kind alone does not make a view reusable.
  static bool isEmptyKey(const std::pair<std::string, std::string>& key) { return key.second.empty(); }

  std::map<Key, Factory> factories_;
  std::map<Key, std::vector<Ptr>> queues_;
};

}  // namespace ui::detail
