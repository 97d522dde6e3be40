#pragma once

#include <functional>
#include <memory>

class QObject;

namespace vorla {

// Carries work over to the thread of a QObject (the UI thread) from any thread, without
// waiting for it. Once that object is gone, posted work is dropped. Cheap to copy.
class UiDispatcher {
 public:
  // Call on the thread that owns `owner`; the dispatcher lives as long as `owner` does.
  explicit UiDispatcher(QObject& owner);

  // False when the owner is gone and `work` was dropped.
  bool post(std::function<void()> work) const;

  struct Target;  // the receiver on the UI thread, behind a mutex

 private:
  std::shared_ptr<Target> target_;
};

}  // namespace vorla
