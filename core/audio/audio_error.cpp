/*
 * Picks the sentence by kind; only OpenFailed dereferences the cause, which open_failed fills in.
 */
#include "core/audio/audio_error.h"

namespace vorla {

std::string AudioError::message() const {
  switch (kind_) {
    case Kind::NoDevice:
      return "Fant ingen mikrofon.";
    case Kind::OpenFailed:
      return "Mikrofonen kunne ikke åpnes: " + cause_->display();
    case Kind::ThreadGone:
      return "Lydtråden svarer ikke.";
  }
  return {};
}

}  // namespace vorla
