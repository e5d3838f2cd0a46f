// Each test runs in a process of its own (ctest runs them one by one), so
// each sees logging in its first, uninitialised state.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <glog/logging.h>
#include <gtest/gtest.h>
#include <norvo/norvo.h>

namespace zarn::norvo {
namespace {

namespace fs = std::filesystem;

// Checks the public surface of the client library: who owns the client a factory makes, how
// logging is set up, and what the exceptions carry. Making a factory also initialises logging,
// which is state of the whole process, so the logging tests depend on the order of their calls and
// compare everything written to stderr. The exception tests need no factory; they build errors
// directly and compare texts and fields, partly at compile time.
NorvoFactoryXmlRpc MakeFactory() {
    return NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "secret");
}

// Gives a path at which nothing exists; the folder is removed if present and never created here,
// so a test can see whether the library creates it. The process id keeps tests that run at the
// same time apart.
fs::path FreshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() /
        ("norvo-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    return folder;
}

TEST(FactoryTest, HandsOverTheClientOnce) {
    // The factory gives its one client away: the first call moves it out, and a second call
    // returns null instead of making another or throwing.
    NorvoFactoryXmlRpc factory = MakeFactory();
    std::unique_ptr<Norvo> first = factory.CreateNorvo();
    std::unique_ptr<Norvo> second = factory.CreateNorvo();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    { NorvoFactoryXmlRpc gone = std::move(factory); }
    // The handed-over client outlives its factory; before Init it refuses Release.
    EXPECT_THROW(first->Release(), Exception);
}

TEST(FactoryTest, MovedFromFactoryHoldsNoClient) {
    NorvoFactoryXmlRpc source = MakeFactory();
    NorvoFactoryXmlRpc target(std::move(source));
    // Calling a moved-from factory is deliberate: it has to answer null, as one that has already
    // handed over its client does.
    EXPECT_EQ(source.CreateNorvo(), nullptr);
    EXPECT_NE(target.CreateNorvo(), nullptr);

    NorvoFactoryXmlRpc assigned = MakeFactory();
    NorvoFactoryXmlRpc other = MakeFactory();
    assigned = std::move(other);
    EXPECT_EQ(other.CreateNorvo(), nullptr);
    EXPECT_NE(assigned.CreateNorvo(), nullptr);
    // The call just above took the client, so this self-move starts from an empty factory. It must
    // leave the object usable and still empty.
    assigned = std::move(assigned);
    EXPECT_EQ(assigned.CreateNorvo(), nullptr);
}

TEST(FactoryTest, FactoriesInitialiseLoggingOnceWithNoFolder) {
    ::testing::internal::CaptureStderr();
    // Two factories, one line of output: the second finds logging already set up. The empty text
    // after "Log dir = " shows that a factory asks for no folder.
    MakeFactory();
    MakeFactory();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log dir = \n");
}

TEST(LoggingTest, TheHostsEarlierInitialisationStands) {
    // None of the three levels exists yet, so the library has to create the parents too.
    const fs::path folder = FreshFolder("logs") / "nested" / "deeper";
    ::testing::internal::CaptureStderr();
    Logging::Initialize("host", folder.string().c_str());
    // Neither the factory nor the second explicit call may print or switch the folder; the
    // captured text holds the first call's line alone.
    MakeFactory();
    Logging::Initialize("again", "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log dir = " + folder.string() + "\n");
    EXPECT_TRUE(fs::is_directory(folder));
    // Two steps up from "deeper" is the folder FreshFolder named, so the whole tree goes.
    fs::remove_all(folder.parent_path().parent_path());
}

TEST(LoggingTest, AFolderThatCannotBeCreatedThrowsAndLaterCallsDoNothing) {
    const fs::path file = FreshFolder("file");
    // The temporary stream closes at the end of this statement, so a regular file stands where the
    // next call needs a parent folder.
    std::ofstream(file) << "a file, not a folder";
    EXPECT_THROW(Logging::Initialize("host", (file / "logs").string().c_str()),
                 fs::filesystem_error);
    ::testing::internal::CaptureStderr();
    // The failed attempt counts as the one initialisation. A retry with no folder would print "Log
    // dir = ", so the empty output proves that neither call tried again.
    Logging::Initialize("host", "");
    MakeFactory();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    fs::remove(file);
}

TEST(LoggingTest, AHostThatSetGlogUpItselfIsLeftAlone) {
    // glog aborts on a second set-up; the library must notice the host's.
    google::InitGoogleLogging("host");
    ::testing::internal::CaptureStderr();
    // The library still prints its own line but must skip the glog set-up.
    MakeFactory();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Log dir = \n");
    EXPECT_TRUE(google::IsGoogleLoggingInitialized());
    // The test played the host, so it also ends the logging it started.
    google::ShutdownGoogleLogging();
}

// The text is put together as method, " FAILED: ", message and the code in parentheses. An empty
// message leaves two spaces in a row, and a negative code keeps its sign.
TEST(ExceptionTest, MessagesAreKeptAsGiven) {
    EXPECT_STREQ(Exception("").what(), "");
    EXPECT_STREQ(NorvoException("zarnRemoteAPI.getPoolInfo", 5, "pool not found").what(),
                 "zarnRemoteAPI.getPoolInfo FAILED: pool not found (5)");
    EXPECT_STREQ(NorvoException("zarnRemoteAPI.getPoolInfo", 5, "").what(),
                 "zarnRemoteAPI.getPoolInfo FAILED:  (5)");
    const NorvoException original("zarnRemoteAPI.deleteIscsiLun", -3, "no such LUN");
    const NorvoException copy = original;
    EXPECT_STREQ(copy.what(), "zarnRemoteAPI.deleteIscsiLun FAILED: no such LUN (-3)");
    EXPECT_EQ(copy.method, "zarnRemoteAPI.deleteIscsiLun");
    EXPECT_EQ(copy.resultCode, -3);
    EXPECT_EQ(copy.resultMessage, "no such LUN");
}

// The error is a value made once: only its named constructors make one, and
// neither the error nor a field of it can be assigned on its way up.
static_assert(
    !std::is_constructible_v<XmlRpcError, XmlRpcError::Reason, std::string, const std::string&>);
// An error cannot exist without a reason and a method.
static_assert(!std::is_default_constructible_v<XmlRpcError>);
static_assert(!std::is_copy_assignable_v<XmlRpcError> && !std::is_move_assignable_v<XmlRpcError>);
// The inner parentheses matter: they make decltype yield a reference to the field. Without them it
// would yield the plain type, and since an rvalue enum or int can never be assigned to, the check
// would pass for a mutable field too.
static_assert(
    !std::is_assignable_v<decltype((std::declval<XmlRpcError&>().reason)), XmlRpcError::Reason>);
static_assert(!std::is_assignable_v<decltype((std::declval<XmlRpcError&>().method)), std::string>);
static_assert(!std::is_assignable_v<decltype((std::declval<XmlRpcError&>().httpStatus)), int>);
static_assert(!std::is_assignable_v<decltype((std::declval<XmlRpcError&>().faultCode)), int32_t>);
static_assert(
    !std::is_assignable_v<decltype((std::declval<XmlRpcError&>().faultString)), std::string>);

TEST(ExceptionTest, EachXmlRpcErrorIsNamedAfterItsReasonAndKeepsItsFieldsThroughACopy) {
    using Reason = XmlRpcError::Reason;
    const std::string method = "zarnRemoteAPI.deleteIscsiLun";
    // Each row pairs an error with all the fields it should have; those its constructor does not
    // take must read 0 or empty. Only the Transport row expects false at the end: a dropped or
    // unreadable answer does not prove that the request never arrived.
    const struct {
        XmlRpcError error;
        Reason reason;
        int httpStatus;
        int32_t faultCode;
        std::string faultString;
        bool mayHaveReachedService;
    } cases[] = {
        {XmlRpcError::Transport(method, "no connection"), Reason::Transport, 0, 0, "", false},
        {XmlRpcError::HttpStatus(method, 503, "status 503"), Reason::HttpStatus, 503, 0, "", true},
        {XmlRpcError::MalformedReply(method, "line 1"), Reason::MalformedReply, 0, 0, "", true},
        {XmlRpcError::Fault(method, -501, "rejected", "fault -501"), Reason::Fault, 0, -501,
         "rejected", true},
        {XmlRpcError::ReplyTooLarge(method, "over the limit"), Reason::ReplyTooLarge, 0, 0, "",
         true},
        {XmlRpcError::Unanswered(method, "dropped"), Reason::Unanswered, 0, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.what());
        try {
            // Throwing copies the error, so the checks below read the copy. Catching it as
            // std::runtime_error shows that general handlers see it as well.
            throw c.error;
        } catch (const std::runtime_error& caught) {
            // A cast to a reference throws std::bad_cast if the object is of another type, so a
            // sliced error could not pass unnoticed.
            const auto& e = dynamic_cast<const XmlRpcError&>(caught);
            EXPECT_STREQ(e.what(), c.error.what());
            EXPECT_EQ(e.reason, c.reason);
            EXPECT_EQ(e.method, method);
            EXPECT_EQ(e.httpStatus, c.httpStatus);
            EXPECT_EQ(e.faultCode, c.faultCode);
            EXPECT_EQ(e.faultString, c.faultString);
            EXPECT_EQ(e.MayHaveReachedService(), c.mayHaveReachedService);
        }
    }
}

}  // namespace
}  // namespace zarn::norvo
