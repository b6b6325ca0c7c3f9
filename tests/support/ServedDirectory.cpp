/*
 * Sets up a scratch directory whose cln.ini logs in to an access server running in the same
 * process. The constructor opens the server first and writes the settings second, because the port
 * written to cln.ini is the one the server is actually listening on. Serve then lets the server
 * handle whatever datagrams have arrived.
 */
#include "support/ServedDirectory.h"

#include "platform/VolumeSerial.h"
#include "settings/SettingsValues.h"

namespace testing_support {

namespace {

// How long the server waits for each datagram of a burst.
constexpr int kServeTimeoutMs = 20;

}  // namespace

ServedDirectory::ServedDirectory(const StoredSettings& stored,
                                 const std::vector<std::string>& serverOptions) {
    // The server's clock always returns kStart, so the test's own `now` never reaches it.
    server_.emplace(*access_server::AccessServer::Open(
        access_server::ServerOptions::Parse(ServerArguments(serverOptions)), log_,
        [] { return kStart; }));
    WriteSettings(stored);
}

bool ServedDirectory::Serve() {
    bool served = false;
    // ServeOne returns false once nothing arrives within 20 ms, so a burst is handled in full
    // before the loop ends.
    while (server_->ServeOne(kServeTimeoutMs)) {
        served = true;
    }
    return served;
}

void ServedDirectory::WriteSettings(const StoredSettings& stored) {
    using Keys = settings::SettingsValues;
    settings::SettingsValues values;
    // The current edition writes every key, the start-up direction included.
    values.StartupLoad(settings::Edition::Current, platform::VolumeSerial());
    values.store.Set(Keys::kIpKey, "127.0.0.1");
    // The arguments ask to listen on port 0, so this is the port the system actually assigned.
    values.store.Set(Keys::kPortKey, std::to_string(server_->LocalEndpoint().port));
    values.store.Set(Keys::kLoginKey, kLogin);
    values.store.Set(Keys::kAutoConnectKey, stored.autoConnect);
    values.store.Set(Keys::kAutoConnectResKey, stored.autoConnectRes);
    values.store.Set(Keys::kKeepConnKey, stored.keepConn);
    values.StorePassword(stored.password);
    values.store.Save();
}

}  // namespace testing_support
