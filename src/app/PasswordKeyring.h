#pragma once
// The passwords of publish targets in the desktop's keyring (the Secret
// Service, through QtKeychain), never in the program's own files. Each call
// waits for the keyring on the window's thread, letting events run.

#include <QString>

namespace zelvora {

class TPasswordKeyring {
 public:
  enum class TState { Found, Missing, Unreachable };

  // The password kept under key (the target's record key).
  TState Read(const QString& key, QString& password);
  // False when no keyring took it.
  bool Write(const QString& key, const QString& password);
  // A password that no longer logs in is forgotten.
  void Forget(const QString& key);
};

}  // namespace zelvora
