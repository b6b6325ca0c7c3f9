/*
 * Checks PacketCodec, KeyAgreement and the session helper functions against recorded exchanges
 * loaded from packets.json. Each exchange case follows a client through a login: password key and
 * login field, key request, the server's key reply with the derived secret and session key, then
 * access requests, keep-alives and logouts, all compared byte for byte. The server side then reads
 * each of those packets back, and every shortened copy of them must read as nothing. Before the
 * key exchange the codec holds only the password key, and after it the session key as well. Echo
 * cases check the login comparison alone.
 */
#include "session/PacketCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "session/KeyAgreement.h"
#include "support/TestData.h"

namespace {

using session::AccessRequestForm;
using session::ClientPacket;
using session::KeyAgreement;
using session::LoginField;
using session::PacketCodec;
using session::PacketType;
using testing_support::FromHex;

using Bytes = std::vector<std::uint8_t>;
using KeyReplyImage = std::array<std::uint8_t, session::kKeyReplySize>;

// Decodes hex into a fixed-size array; a length mismatch fails the test but still returns, copying
// only the overlap and leaving the rest zero.
template <typename Array>
Array ArrayFromHex(const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    Array array{};
    EXPECT_EQ(bytes.size(), array.size()) << hex;
    std::copy_n(bytes.begin(), std::min(bytes.size(), array.size()), array.begin());
    return array;
}

Bytes HexField(const nlohmann::json& json, const char* key) {
    return FromHex(json.at(key).get<std::string>());
}

// An expected access request, with the direction it was built for.
struct DirectedPacket {
    std::int32_t direction = 0;
    Bytes bytes;
};

// An expected keep-alive, with its sequence number.
struct SequencedPacket {
    std::uint64_t sequence = 0;
    Bytes bytes;
};

// One recorded exchange; wrongPasswordReply is a key reply the vector's server built under another
// password, and wrongReplySessionKey is the session key this client derives from it.
struct ExchangeCase {
    std::string name;
    std::string login;
    LoginField loginField{};
    std::string password;
    cipher::DesKey passwordKey{};
    Bytes privateExponent;
    KeyAgreement::KeyField publicKey{};
    Bytes keyRequest;
    KeyAgreement::KeyField peer{};
    KeyReplyImage keyReply{};
    Bytes secret;
    cipher::DesKey sessionKey{};
    std::vector<DirectedPacket> accessRequests;
    Bytes legacyAccessRequest;
    std::vector<SequencedPacket> keepAlives;
    Bytes logout;
    Bytes rejectionLogout;
    KeyReplyImage wrongPasswordReply{};
    cipher::DesKey wrongReplySessionKey{};

    friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
};

// A login and an echoed login field, with whether LoginEchoMatches must accept them.
struct EchoCase {
    std::string name;
    std::string login;
    LoginField echo{};
    bool accepted = false;

    friend void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.name; }
};

// Reads every "exchange" entry of packets.json and skips the other kinds; json.at throws on a
// missing member while the suite is being built.
std::vector<ExchangeCase> LoadExchangeCases() {
    std::vector<ExchangeCase> cases;
    for (const auto& json : testing_support::LoadVectors("packets.json")) {
        if (json.at("kind") != "exchange") {
            continue;
        }
        ExchangeCase c;
        c.name = json.at("name").get<std::string>();
        c.login = json.at("login").get<std::string>();
        c.loginField = ArrayFromHex<LoginField>(json.at("login_field").get<std::string>());
        c.password = json.at("password").get<std::string>();
        c.passwordKey = ArrayFromHex<cipher::DesKey>(json.at("password_key").get<std::string>());
        c.privateExponent = HexField(json, "x");
        c.publicKey = ArrayFromHex<KeyAgreement::KeyField>(json.at("x_pub").get<std::string>());
        c.keyRequest = HexField(json, "key_request");
        c.peer = ArrayFromHex<KeyAgreement::KeyField>(json.at("peer").get<std::string>());
        c.keyReply = ArrayFromHex<KeyReplyImage>(json.at("key_reply").get<std::string>());
        c.secret = HexField(json, "secret");
        c.sessionKey = ArrayFromHex<cipher::DesKey>(json.at("session_key").get<std::string>());
        // The arrays keep the vector's order, so accessRequests[0] and keepAlives[0] are the first
        // recorded packets, which later tests rely on.
        for (const auto& request : json.at("access_request")) {
            c.accessRequests.push_back(
                {request.at("direction").get<std::int32_t>(), HexField(request, "hex")});
        }
        c.legacyAccessRequest = HexField(json, "access_request_legacy");
        for (const auto& keepAlive : json.at("keep_alive")) {
            c.keepAlives.push_back(
                {keepAlive.at("seq").get<std::uint64_t>(), HexField(keepAlive, "hex")});
        }
        c.logout = HexField(json, "logout");
        c.rejectionLogout = HexField(json, "logout_reject");
        c.wrongPasswordReply =
            ArrayFromHex<KeyReplyImage>(json.at("key_reply_wrong_password").get<std::string>());
        c.wrongReplySessionKey =
            ArrayFromHex<cipher::DesKey>(json.at("wrong_reply_session_key").get<std::string>());
        cases.push_back(std::move(c));
    }
    return cases;
}

std::vector<EchoCase> LoadEchoCases() {
    std::vector<EchoCase> cases;
    for (const auto& json : testing_support::LoadVectors("packets.json")) {
        if (json.at("kind") != "echo") {
            continue;
        }
        cases.push_back({json.at("name").get<std::string>(), json.at("login").get<std::string>(),
                         ArrayFromHex<LoginField>(json.at("echo").get<std::string>()),
                         json.at("accepted").get<bool>()});
    }
    return cases;
}

// Each instance takes the vector's name, passed through ParamName.
template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return testing_support::ParamName(info.param.name);
}

class ExchangeTest : public testing::TestWithParam<ExchangeCase> {
protected:
    // The client's codec before the key exchange and the one both sides use after it.
    PacketCodec LoginCodec() const { return PacketCodec(GetParam().passwordKey); }
    PacketCodec SessionCodec() const {
        return PacketCodec(GetParam().passwordKey, GetParam().sessionKey);
    }
};

// The login field is checked in both directions: the field made from the text must match, and
// reading the field back must give the text.
TEST_P(ExchangeTest, KeysAndLoginFieldComeFromTheTexts) {
    EXPECT_EQ(session::MakePasswordKey(GetParam().password), GetParam().passwordKey);
    EXPECT_EQ(session::MakeLoginField(GetParam().login), GetParam().loginField);
    EXPECT_EQ(session::LoginFieldText(GetParam().loginField), GetParam().login);
}

// The ASSERT stops the test early, because a wrong public key would make the request mismatch for
// that reason alone.
TEST_P(ExchangeTest, KeyRequestIsExact) {
    const KeyAgreement keys(GetParam().privateExponent);
    ASSERT_EQ(keys.PublicKey(), GetParam().publicKey);
    EXPECT_EQ(LoginCodec().KeyRequest(keys.PublicKey()), GetParam().keyRequest);
}

// The server's key is read from the reply with the password key alone. The secret computed from it
// is folded into the session key, and only a codec holding that key reads an echo that matches the
// login.
TEST_P(ExchangeTest, KeyReplyGivesSessionKeyAndMatchingEcho) {
    EXPECT_EQ(LoginCodec().KeyReplyServerKey(GetParam().keyReply), GetParam().peer);
    const Bytes secret = KeyAgreement(GetParam().privateExponent).ComputeSecret(GetParam().peer);
    EXPECT_EQ(secret, GetParam().secret);
    EXPECT_EQ(session::FoldSessionKey(secret), GetParam().sessionKey);
    const LoginField echo = SessionCodec().KeyReplyEcho(GetParam().keyReply);
    EXPECT_TRUE(session::LoginEchoMatches(GetParam().login, echo));
}

TEST_P(ExchangeTest, ServerKeyReplyMatchesFromOffsetEight) {
    // Bytes 1 to 7 carry no meaning; the vector's server filled them with 01..07.
    const Bytes reply = SessionCodec().KeyReply(GetParam().peer, GetParam().loginField);
    // The size is asserted before reading from offset 8, so a short reply cannot be read past its
    // end.
    ASSERT_EQ(reply.size(), session::kKeyReplySize);
    EXPECT_EQ(reply[0], GetParam().keyReply[0]);
    EXPECT_TRUE(std::equal(reply.begin() + 8, reply.end(), GetParam().keyReply.begin() + 8));
}

// Each recorded direction gives its own packet; the form without a direction is built once, from
// the first recorded direction.
TEST_P(ExchangeTest, AccessRequestIsExactForEveryForm) {
    for (const DirectedPacket& expected : GetParam().accessRequests) {
        EXPECT_EQ(SessionCodec().AccessRequest(GetParam().login, expected.direction,
                                               AccessRequestForm::WithDirection),
                  expected.bytes)
            << "direction " << expected.direction;
    }
    // Checked after the loop because index 0 is used below; an empty list would pass the loop
    // without checking anything.
    ASSERT_FALSE(GetParam().accessRequests.empty());
    EXPECT_EQ(SessionCodec().AccessRequest(GetParam().login, GetParam().accessRequests[0].direction,
                                           AccessRequestForm::WithoutDirection),
              GetParam().legacyAccessRequest);
}

// The sequence is part of the packet, so each recorded sequence must give its own bytes.
TEST_P(ExchangeTest, KeepAliveIsExactForEverySequence) {
    for (const SequencedPacket& expected : GetParam().keepAlives) {
        EXPECT_EQ(SessionCodec().KeepAlive(GetParam().login, expected.sequence), expected.bytes)
            << "sequence " << expected.sequence;
    }
}

TEST_P(ExchangeTest, LogoutFormsAreExact) {
    EXPECT_EQ(SessionCodec().Logout(GetParam().login), GetParam().logout);
    // RejectionLogout is static and takes no login, which matches the rejection logout being read
    // back without a login field.
    EXPECT_EQ(PacketCodec::RejectionLogout(), GetParam().rejectionLogout);
}

// Read with this password key, the foreign reply gives a different peer key and so a different
// session key, which the vector records. The echo decoded under that key then fails to match the
// login.
TEST_P(ExchangeTest, ReplyFromWrongPasswordFailsOnTheEcho) {
    const KeyAgreement::KeyField peer =
        LoginCodec().KeyReplyServerKey(GetParam().wrongPasswordReply);
    const cipher::DesKey sessionKey =
        session::FoldSessionKey(KeyAgreement(GetParam().privateExponent).ComputeSecret(peer));
    EXPECT_EQ(sessionKey, GetParam().wrongReplySessionKey);
    const LoginField echo =
        PacketCodec(GetParam().passwordKey, sessionKey).KeyReplyEcho(GetParam().wrongPasswordReply);
    EXPECT_FALSE(session::LoginEchoMatches(GetParam().login, echo));
}

// The server reads with the session codec, and each packet's type and fields must come back as
// they were built.
TEST_P(ExchangeTest, ServerReadsEveryClientPacket) {
    const PacketCodec server = SessionCodec();

    const std::optional<ClientPacket> keyRequest = server.ReadClientPacket(GetParam().keyRequest);
    ASSERT_TRUE(keyRequest);
    EXPECT_EQ(keyRequest->type, PacketType::KeyRequest);
    EXPECT_EQ(keyRequest->publicKey, GetParam().publicKey);

    for (const DirectedPacket& request : GetParam().accessRequests) {
        const std::optional<ClientPacket> packet = server.ReadClientPacket(request.bytes);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->type, PacketType::AccessRequest);
        ASSERT_TRUE(packet->loginField);
        EXPECT_EQ(session::LoginFieldText(*packet->loginField), GetParam().login);
        EXPECT_EQ(packet->direction, request.direction);
    }

    const std::optional<ClientPacket> legacy =
        server.ReadClientPacket(GetParam().legacyAccessRequest);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->type, PacketType::AccessRequest);
    ASSERT_TRUE(legacy->loginField);
    EXPECT_EQ(session::LoginFieldText(*legacy->loginField), GetParam().login);
    // The legacy form carries no direction, so the parsed direction stays empty.
    EXPECT_FALSE(legacy->direction);

    for (const SequencedPacket& keepAlive : GetParam().keepAlives) {
        const std::optional<ClientPacket> packet = server.ReadClientPacket(keepAlive.bytes);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->type, PacketType::KeepAlive);
        ASSERT_TRUE(packet->loginField);
        EXPECT_EQ(session::LoginFieldText(*packet->loginField), GetParam().login);
        EXPECT_EQ(packet->sequence, keepAlive.sequence);
    }

    const std::optional<ClientPacket> logout = server.ReadClientPacket(GetParam().logout);
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->type, PacketType::Logout);
    // An ordinary logout carries the login field and no rejection mark; the rejection form checked
    // below is the reverse.
    EXPECT_FALSE(logout->rejection);
    ASSERT_TRUE(logout->loginField);
    EXPECT_EQ(session::LoginFieldText(*logout->loginField), GetParam().login);

    const std::optional<ClientPacket> rejection =
        server.ReadClientPacket(GetParam().rejectionLogout);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->type, PacketType::Logout);
    EXPECT_TRUE(rejection->rejection);
    EXPECT_FALSE(rejection->loginField);
}

// Every length from zero up to one below each type's minimum must read as nothing. The
// AccessRequest with a direction is cut only below the legacy size, because at that size it
// already reads as a whole legacy packet.
TEST_P(ExchangeTest, ClientPacketsCutShortReadAsNothing) {
    // The shortest datagram each type can be read from: a legacy AccessRequest is complete
    // at 24 bytes.
    const std::vector<std::pair<Bytes, std::size_t>> packets = {
        {GetParam().keyRequest, session::kKeyRequestSize},
        {GetParam().accessRequests.at(0).bytes, session::kLegacyAccessRequestSize},
        {GetParam().keepAlives.at(0).bytes, session::kKeepAliveSize},
        {GetParam().logout, session::kLogoutSize},
        {GetParam().rejectionLogout, session::kLogoutSize},
    };
    const PacketCodec server = SessionCodec();
    for (const auto& [packet, minimum] : packets) {
        for (std::size_t length = 0; length < minimum; ++length) {
            // An exactly sized copy, so a read past the end leaves the allocation.
            const Bytes cut(packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(length));
            // The first byte is printed as the type, so a failure names which packet was cut.
            EXPECT_FALSE(server.ReadClientPacket(cut))
                << "type " << int{packet[0]} << ", " << length << " bytes";
        }
    }
}

// The cases are loaded from the file when the suite is instantiated, before any test runs.
INSTANTIATE_TEST_SUITE_P(Vectors, ExchangeTest, testing::ValuesIn(LoadExchangeCases()),
                         CaseName<ExchangeCase>);

class LoginEchoTest : public testing::TestWithParam<EchoCase> {};

TEST_P(LoginEchoTest, ComparesAsText) {
    EXPECT_EQ(session::LoginEchoMatches(GetParam().login, GetParam().echo), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Vectors, LoginEchoTest, testing::ValuesIn(LoadEchoCases()),
                         CaseName<EchoCase>);

}  // namespace
