/*
 * The floor access-session is compared with: the datagrams of a login and of keep-alives to
 * the emulator, from a program that does nothing else. No key agreement and no ciphers: the
 * emulator takes its AccessRequest as one of no session, which costs the floor nothing.
 * Usage: session-floor ADDRESS:PORT; it runs until SIGTERM or SIGINT.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum {
    kKeyRequestSize = 64,
    kAccessRequestSize = 32,
    kKeepAliveSize = 24,
    kKeyRequest = 0x10,
    kAccessRequest = 0x20,
    kKeepAlive = 0x40,
    kTickMilliseconds = 1000,
    kTicksPerKeepAlive = 30,
    kReplyWaitMilliseconds = 10000,
    kBufferSize = 2048,
};

static volatile sig_atomic_t stopped;

static void Stop(int signal) {
    (void)signal;
    stopped = 1;
}

/* As the programs stamp: a line of ACCESS_BENCH_STAMPS, on the monotonic clock. */
static void Stamp(const char* event) {
    const char* path = getenv("ACCESS_BENCH_STAMPS");
    struct timespec now;
    if (path == NULL || clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return;
    }
    FILE* file = fopen(path, "a");
    if (file != NULL) {
        fprintf(file, "%s - %lld.%09ld\n", event, (long long)now.tv_sec, now.tv_nsec);
        fclose(file);
    }
}

static int Send(int socket, unsigned char type, size_t size) {
    /* Any bytes do, but not zeros: the emulator takes the KeyRequest's for a public key. */
    unsigned char datagram[kKeyRequestSize];
    for (size_t i = 0; i < sizeof datagram; ++i) {
        datagram[i] = (unsigned char)(i * 37 + 11);
    }
    datagram[0] = type;
    return send(socket, datagram, size, 0) == (ssize_t)size ? 0 : -1;
}

int main(int argc, char** argv) {
    const char* colon = argc == 2 ? strrchr(argv[1], ':') : NULL;
    if (colon == NULL) {
        fputs("usage: session-floor ADDRESS:PORT\n", stderr);
        return 2;
    }
    char address[INET_ADDRSTRLEN] = {0};
    memcpy(address, argv[1], (size_t)(colon - argv[1]) < sizeof address - 1
                                 ? (size_t)(colon - argv[1])
                                 : sizeof address - 1);
    struct sockaddr_in server = {.sin_family = AF_INET, .sin_port = htons((uint16_t)atoi(colon + 1))};
    const int peer = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (inet_pton(AF_INET, address, &server.sin_addr) != 1 || peer < 0 ||
        connect(peer, (struct sockaddr*)&server, sizeof server) != 0) {
        perror("session-floor");
        return 1;
    }
    signal(SIGTERM, Stop);
    signal(SIGINT, Stop);

    unsigned char reply[kBufferSize];
    struct pollfd entry = {.fd = peer, .events = POLLIN};
    if (Send(peer, kKeyRequest, kKeyRequestSize) != 0 ||
        poll(&entry, 1, kReplyWaitMilliseconds) != 1 || recv(peer, reply, sizeof reply, 0) < 0 ||
        Send(peer, kAccessRequest, kAccessRequestSize) != 0) {
        perror("session-floor: login");
        return 1;
    }
    Stamp("access-request");

    for (int tick = 1; !stopped; ++tick) {
        if (poll(&entry, 1, kTickMilliseconds) == 1) {
            recv(peer, reply, sizeof reply, 0);
        }
        if (tick % kTicksPerKeepAlive == 0) {
            Send(peer, kKeepAlive, kKeepAliveSize);
        }
    }
    close(peer);
    return 0;
}
