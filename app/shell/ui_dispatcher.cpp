#include "app/shell/ui_dispatcher.h"

#include <QMetaObject>
#include <QObject>
#include <mutex>

namespace vorla {

struct UiDispatcher::Target {
  std::mutex mutex;
  QObject* receiver = nullptr;  // cleared when the owner is destroyed
};

namespace {

// A child of the owner that forgets the receiver when the owner's children are deleted.
class Receiver final : public QObject {
 public:
  Receiver(QObject& owner, std::shared_ptr<UiDispatcher::Target> target)
      : QObject(&owner), target_(std::move(target)) {}
  ~Receiver() override {
    std::lock_guard lock(target_->mutex);
    target_->receiver = nullptr;
  }

 private:
  std::shared_ptr<UiDispatcher::Target> target_;
};

}  // namespace

UiDispatcher::UiDispatcher(QObject& owner) : target_(std::make_shared<Target>()) {
  target_->receiver = new Receiver(owner, target_);
}

bool UiDispatcher::post(std::function<void()> work) const {
  // Posting only queues an event, so holding the lock across it is brief.
  std::lock_guard lock(target_->mutex);
  if (target_->receiver == nullptr)
    return false;
  QMetaObject::invokeMethod(target_->receiver, std::move(work), Qt::QueuedConnection);
  return true;
}

}  // namespace vorla
