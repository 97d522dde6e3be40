#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/util/error.h"
#include "platform/linux/portal/dbus_connection.h"

namespace vorla {

// The paste shortcut typed through the desktop portal's remote desktop, for Wayland
// desktops that offer no virtual keyboard to other programs (GNOME, KDE). The first paste
// starts a remote desktop session with the keyboard alone, which may show the user a
// dialog; the desktop's restore token, kept in a file, lets later runs of the program
// start one without asking again. The session lasts as long as the object.
// Calls may come from any thread; they take turns.
class RemoteDesktopKeyboard {
 public:
  struct Options {
    // Empty: the session bus of the environment (DBUS_SESSION_BUS_ADDRESS).
    std::string bus_address;
    // Where the restore token is kept between runs; empty: nowhere, the dialog comes with
    // every run.
    std::filesystem::path token_file;
    // How long the bus and the portal may take over what asks no one.
    std::chrono::milliseconds answer_timeout{std::chrono::seconds(5)};
    // How long Start may take: the desktop may ask the user in a dialog.
    std::chrono::milliseconds start_timeout{std::chrono::minutes(2)};
  };

  // Connects to the bus and checks that the portal offers remote desktop; fails at once
  // when there is no bus, no portal or no remote desktop in it. Asks the user nothing.
  static Result<std::unique_ptr<RemoteDesktopKeyboard>> connect(Options options);

  RemoteDesktopKeyboard(const RemoteDesktopKeyboard&) = delete;
  RemoteDesktopKeyboard& operator=(const RemoteDesktopKeyboard&) = delete;
  // Closes the session.
  ~RemoteDesktopKeyboard();

  // Ctrl+V into the focused application. Starts the session first when there is none, or
  // when the desktop ended the one before. Once the desktop or the user has refused the
  // keyboard, fails at once without asking again.
  Result<void> type_paste_shortcut();

 private:
  RemoteDesktopKeyboard(DbusConnection bus, Options options, std::uint32_t version)
      : bus_(std::move(bus)), options_(std::move(options)), version_(version) {}

  Result<void> ensure_session();
  Result<std::string> create_session();
  Result<void> select_devices(const std::string& session);
  // Keeps the restore token the desktop gives. Fails, and remembers the refusal, when the
  // user or the desktop refuses, or grants no keyboard.
  Result<void> start(const std::string& session);
  Result<void> watch_closed(const std::string& session);
  Result<void> notify_keysym(std::int32_t keysym, bool pressed);
  std::optional<std::string> saved_token() const;
  void save_token(const std::string& token) const;

  std::mutex mutex_;
  DbusConnection bus_;
  const Options options_;
  const std::uint32_t version_;
  // Empty while there is no started session.
  std::string session_;
  // Set by the session's Closed signal, while the bus is dispatched.
  bool session_closed_ = false;
  BusSlot closed_match_;
  std::optional<Error> refusal_;
};

}  // namespace vorla
