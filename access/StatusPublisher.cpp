/*
 * Publishes the session's status as one file in the user's private folder: Publish rewrites it
 * only when the status differs from the last one, and the destructor removes it.
 */
#include "access/StatusPublisher.h"

#include <unistd.h>

#include <utility>

#include "access/StatusJson.h"
#include "platform/PrivateDirectory.h"
#include "platform/ReplaceFile.h"
#include "platform/Trace.h"

namespace control {

namespace {

constexpr char kPurpose[] = "status";
// Like everything in the private folder: the owner's alone.
constexpr unsigned kDocumentMode = 0600;

}  // namespace

std::optional<std::string> StatusPublisher::Place() {
    return platform::PrivateDirectory::PlaceFor(kPurpose);
}

StatusPublisher::StatusPublisher(std::string path, std::string program)
    : path_(std::move(path)), program_(std::move(program)) {}

StatusPublisher::~StatusPublisher() {
    if (published_) {
        ::unlink(path_.c_str());
    }
}

void StatusPublisher::Publish(const SessionStatus& status, std::int64_t now) {
    // The time now is not compared, so an unchanged status keeps its first stamp.
    if (published_ == status) {
        return;
    }
    const std::string document = StatusJson::Document(status, program_, ::getpid(), now) + "\n";
    if (!platform::ReplaceVolatileFile(path_, document, kDocumentMode)) {
        platform::Trace::Line(platform::TraceLayer::Controller,
                              [this] { return "the status cannot be written to " + path_; });
    }
    // Recorded even when the write failed, so the same status is not tried again until it changes,
    // and the destructor will still unlink the path.
    published_ = status;
}

}  // namespace control
