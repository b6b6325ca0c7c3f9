/*
 * Tests UdpSocket in two ways. First, a table of texts checks address parsing. Second, a fixture
 * opens two sockets and binds the receiver to a loopback port chosen at bind time. Datagrams are
 * sent from the sender to that endpoint and read back through Poll and Receive, which exercises
 * the size limit and the idle state.
 */
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using platform::UdpSocket;

struct AddressCase {
    const char* text;
    std::uint32_t address;

    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class AddressFromText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressFromText, ConvertsLikeTheClassicParser) {
    EXPECT_EQ(UdpSocket::AddressFromText(GetParam().text), GetParam().address)
        << "\"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AddressFromText,
    ::testing::Values(AddressCase{"127.0.0.1", 0x7F000001}, AddressCase{"10.1.2.3", 0x0A010203},
                      AddressCase{"255.255.255.255", 0xFFFFFFFF}, AddressCase{"0.0.0.0", 0},
                      AddressCase{"", 0xFFFFFFFF}, AddressCase{"localhost", 0xFFFFFFFF},
                      AddressCase{"256.1.1.1", 0xFFFFFFFF}, AddressCase{"1.2.3.4.5", 0xFFFFFFFF},
                      AddressCase{"::1", 0xFFFFFFFF}, AddressCase{"1.2.3", 0x01020003},
                      AddressCase{"0x7f.1", 0x7F000001}));

class Loopback : public ::testing::Test {
protected:
    // Binding to port 0 leaves the port to the system, so LocalEndpoint must be read after Bind to
    // learn where the sender should send.
    Loopback() : receiver_(*UdpSocket::Open()), sender_(*UdpSocket::Open()) {
        EXPECT_TRUE(receiver_.Bind({UdpSocket::kLoopback, 0}));
        to_ = *receiver_.LocalEndpoint();
    }

    // Returns what Receive gives: the datagram's length, or -1 when it does not fit the buffer of
    // kMaxDatagram bytes.
    long SendAndReceive(std::size_t size) {
        const std::vector<std::uint8_t> datagram(size, 0x50);
        EXPECT_TRUE(sender_.SendTo(datagram, to_));
        EXPECT_EQ(receiver_.Poll(1000), UdpSocket::Readiness::Readable);
        UdpSocket::Endpoint from;
        return receiver_.Receive(buffer_, from);
    }

    UdpSocket receiver_;
    UdpSocket sender_;
    UdpSocket::Endpoint to_;
    std::array<std::uint8_t, UdpSocket::kMaxDatagram> buffer_{};
};

TEST_F(Loopback, NothingWaitingPollsIdle) {
    EXPECT_EQ(receiver_.Poll(0), UdpSocket::Readiness::Idle);
}

TEST_F(Loopback, DatagramsUpToTheLimitArriveWholeAndLongerOnesFail) {
    EXPECT_EQ(SendAndReceive(32), 32);
    EXPECT_EQ(SendAndReceive(UdpSocket::kMaxDatagram), static_cast<long>(UdpSocket::kMaxDatagram));
    EXPECT_EQ(SendAndReceive(UdpSocket::kMaxDatagram + 1), -1);
    // After a failed receive, an idle poll shows that the too-long datagram was dropped rather
    // than left waiting to be read again.
    EXPECT_EQ(receiver_.Poll(0), UdpSocket::Readiness::Idle)
        << "the oversized datagram is consumed";
}

TEST_F(Loopback, SendToTheBroadcastAddressFails) {
    EXPECT_FALSE(sender_.SendTo(std::vector<std::uint8_t>(8), {0xFFFFFFFF, 5001}));
}

}  // namespace
