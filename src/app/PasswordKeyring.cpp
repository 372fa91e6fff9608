#include "app/PasswordKeyring.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace zelvora {

namespace {

const QString kService = QStringLiteral("Zelvora publish targets");

// Starts the job and waits for its end; the job's error.
QKeychain::Error Finish(QKeychain::Job& job) {
  // A keyring that cannot be reached is no reason to write the password
  // into a plain file instead.
  job.setInsecureFallback(false);
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  return job.error();
}

}  // namespace

TPasswordKeyring::TState TPasswordKeyring::Read(const QString& key, QString& password) {
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(key);
  switch (Finish(job)) {
    case QKeychain::NoError:
      password = job.textData();
      return TState::Found;
    case QKeychain::EntryNotFound:
      return TState::Missing;
    default:
      return TState::Unreachable;
  }
}

bool TPasswordKeyring::Write(const QString& key, const QString& password) {
  QKeychain::WritePasswordJob job(kService);
  job.setKey(key);
  job.setTextData(password);
  return Finish(job) == QKeychain::NoError;
}

void TPasswordKeyring::Forget(const QString& key) {
  QKeychain::DeletePasswordJob job(kService);
  job.setKey(key);
  Finish(job);
}

}  // namespace zelvora
