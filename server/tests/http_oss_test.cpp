#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "http/HttpLib.h"
#include "http/OssSignature.h"
#include "support/HttpWorld.h"
#include "support/TinyJpeg.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
const char* const Host = "127.0.0.183";
const char* const KeyId = "LTAItestkeyid00000000001";
const char* const Secret = "testsecret00000000000000000001";

// Encodes raw bytes, not text, as padded Base64 on a single line. Empty input gives an empty
// string.
std::string Base64(const unsigned char* data, size_t size)
{
    // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes plus a terminating
    // NUL, which needs its own byte. A 16-byte MD5 gets 4 * 6 + 1 = 25 bytes of room.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    // The return value excludes the NUL, so resizing drops it: 24 characters remain for an MD5.
    // With the NUL kept, the header value would not match.
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size))));
    return out;
}

// The digest in the form an ETag carries, hex digits, unlike Md5Base64 below, which encodes the
// same 16 bytes for the Content-MD5 header.
std::string Md5Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two hex digits and the NUL that snprintf adds.
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        // The zero padding matters: a byte of 10 must become "0A", so that 16 bytes give 32
        // digits.
        std::snprintf(byte, sizeof byte, "%02X", digest[i]);
        hex += byte;
    }
    return hex;
}

// Written out from the protocol's definition rather than through the server's helpers, so a server
// that canonicalises differently from real clients fails here.
std::string Authorization(const std::string& keyId, const std::string& secret, const std::string& verb,
                          const std::string& contentType, const std::string& date, const std::string& resource,
                          const std::string& contentMd5 = "", const std::string& ossHeaders = "")
{
    // An absent digest or type still leaves its empty line. A plain read signs "GET", two empty
    // lines, the date, then the resource. ossHeaders is joined to the resource without a
    // separator, so a caller that passes it must end it with a newline.
    const std::string toSign =
        verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n" + ossHeaders + resource;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC-SHA1 yields 20 bytes, which become 28 Base64 characters after the colon.
    HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(toSign.data()), toSign.size(), mac, &length);
    return "OSS " + keyId + ":" + Base64(mac, length);
}

// Tests rely on equal tags giving equal bytes, since they call this again to compare a body, and
// on different tags giving different bytes and so different digests.
std::string Jpeg(const std::string& tag)
{
    return TinyJpeg("avatar " + tag);
}

// Encodes the 16 raw digest bytes, not their hex form, giving 24 characters.
std::string Md5Base64(const std::string& body)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(body.data(), body.size(), digest, &length, EVP_md5(), nullptr);
    return Base64(digest, length);
}

// The same string must go into the Date header and into the signature. Callers therefore keep one
// result in a variable, because two calls may fall in different seconds. A negative offset gives a
// date in the past.
std::string Now(std::chrono::seconds offset = 0s)
{
    return OssSignature::FormatHttpDate(std::chrono::system_clock::now() + offset);
}

// Returns the text of the first Code element, or an empty string if there is none, so that an
// unexpected body shows up as a failed comparison with the expected code.
std::string XmlCode(const std::string& body)
{
    std::smatch match;
    return std::regex_search(body, match, std::regex("<Code>([^<]*)</Code>")) ? match[1].str() : "";
}

class HttpOssTest : public HttpWorld
{
  protected:
    HttpOssTest() : HttpWorld(Host)
    {
        config.ossAccessKeyId = KeyId;
        config.ossAccessKeySecret = Secret;
        config.ossMaxObjectBytes = 64 * 1024;
        // Most tests check the shared pair's signatures on writes, which it makes only when allowed;
        // WritesNeedAGrantForExactlyThatObject checks the default.
        config.ossSharedWrites = true;
    }

    // What the client sends: the body's digest, signed with the rest.
    static httplib::Headers SignedFor(const std::string& resource, const std::string& body,
                                      const std::string& date = Now())
    {
        // The verb PUT and the type image/jpeg are fixed in the signature, so these headers fit
        // just a PUT sent with that content type. The resource is signed exactly as given, which
        // lets a test sign one path and request another.
        const std::string md5 = Md5Base64(body);
        return {{"Date", date},
                {"Content-MD5", md5},
                {"Authorization", Authorization(KeyId, Secret, "PUT", "image/jpeg", date, resource, md5)}};
    }

    // Signs and requests the same path, so the upload is consistent unless the caller passes an
    // odd date. The result is empty when no reply arrived, so check it before reading the status
    // if that can happen.
    httplib::Result SignedPut(const std::string& key, const std::string& body, const std::string& date = Now())
    {
        httplib::Client client(Host, config.ossPort);
        // The last argument becomes the Content-Type header and has to equal the type signed in
        // SignedFor.
        return client.Put(("/brindlecove/" + key).c_str(), SignedFor("/brindlecove/" + key, body, date), body,
                          "image/jpeg");
    }

    // A PUT as a word's owner sends it: signed with the grant's own pair, its token among the signed
    // x-oss-* headers.
    static httplib::Headers GrantedFor(const UploadGrants::Grant& grant, const std::string& resource,
                                       const std::string& body)
    {
        const std::string date = Now(), md5 = Md5Base64(body);
        return {{"Date", date},
                {"Content-MD5", md5},
                {"x-oss-security-token", grant.securityToken},
                {"Authorization", Authorization(grant.accessKeyId, grant.accessKeySecret, "PUT", "image/jpeg", date,
                                                resource, md5, "x-oss-security-token:" + grant.securityToken + "\n")}};
    }

    httplib::Result GrantedPut(const UploadGrants::Grant& grant, const std::string& key, const std::string& body)
    {
        httplib::Client client(Host, config.ossPort);
        return client.Put(("/brindlecove/" + key).c_str(), GrantedFor(grant, "/brindlecove/" + key, body), body,
                          "image/jpeg");
    }

    // Where the server keeps the object for a key: the key's folders are repeated below the
    // bucket's directory.
    fs::path StoredFile(const std::string& key) const { return fs::path(dir) / "objects" / "brindlecove" / key; }
};
} // namespace

// Follows one key through upload, GET, HEAD, the virtual-host form and replacement, comparing
// bytes and ETag at each stage.
TEST_F(HttpOssTest, SignedPutThenGetAndHeadServeTheObjectWithItsMd5ETag)
{
    StartServices();
    const std::string first = Jpeg("one");
    auto put = SignedPut("stock/12.jpg", first);
    // An httplib result is false when the request failed without a reply. Dereferencing it then is
    // invalid, hence an ASSERT before the status is read.
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    // The quotation marks are part of the header value.
    const std::string etag = "\"" + Md5Hex(first) + "\"";
    // The case of the hex digits is left open here, but the later reads must repeat the upload's
    // ETag character for character.
    EXPECT_TRUE(strcasecmp(put->get_header_value("ETag").c_str(), etag.c_str()) == 0) << put->get_header_value("ETag");
    EXPECT_FALSE(put->get_header_value("x-oss-request-id").empty());

    httplib::Client client(Host, config.ossPort);
    auto get = client.Get("/brindlecove/stock/12.jpg");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_TRUE(get->body == first);
    EXPECT_EQ(get->get_header_value("ETag"), put->get_header_value("ETag"));
    EXPECT_EQ(get->get_header_value("Content-Length"), std::to_string(first.size()));
    // Parsing may fail and give no value, so this is asserted before it is dereferenced below.
    const auto modified = OssSignature::ParseHttpDate(get->get_header_value("Last-Modified"));
    ASSERT_TRUE(modified) << get->get_header_value("Last-Modified");
    // HTTP dates hold whole seconds and the upload took some time, so the check allows a minute in
    // either direction.
    EXPECT_LT(std::chrono::abs(*modified - std::chrono::system_clock::now()), 60s);

    auto head = client.Head("/brindlecove/stock/12.jpg");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
    EXPECT_EQ(head->get_header_value("ETag"), put->get_header_value("ETag"));
    // A HEAD reply has no body, yet it must announce the size a GET would deliver, not 0.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(first.size()));

    // Virtual-host style names the same object.
    auto virtualHost = client.Get("/stock/12.jpg", {{"Host", "brindlecove.oss.local"}});
    ASSERT_TRUE(virtualHost);
    EXPECT_EQ(virtualHost->status, 200);
    EXPECT_TRUE(virtualHost->body == first);

    // One word, one object: the same id with a leading zero names nothing.
    auto zero = client.Get("/brindlecove/stock/012.jpg");
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->status, 400);
    EXPECT_EQ(XmlCode(zero->body), "InvalidObjectName");

    // A replaced avatar gets a new ETag, which is how clients notice their cache is stale.
    const std::string second = Jpeg("two");
    ASSERT_EQ(SignedPut("stock/12.jpg", second)->status, 200);
    auto again = client.Get("/brindlecove/stock/12.jpg");
    EXPECT_TRUE(again->body == second);
    EXPECT_NE(again->get_header_value("ETag"), etag);
    // Binary mode and a comparison of whole contents: the file must hold exactly the second
    // upload, with nothing left of the first.
    std::ifstream stored(StoredFile("stock/12.jpg"), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(stored), {}) == second);
    // Two uploads have been written to this folder by now, both under the same key, so one file
    // name is the sole valid entry.
    for (const auto& entry : fs::directory_iterator(StoredFile("stock/12.jpg").parent_path()))
        EXPECT_EQ(entry.path().filename(), "12.jpg") << "no temporary file is left behind";
}

// Sends a table of uploads that must be refused, each with its expected status and error code, and
// then looks for traces on disk and through a read.
TEST_F(HttpOssTest, RefusedUploadsStoreNothingAndAnswerWithOssErrorXml)
{
    StartServices();
    const std::string jpeg = Jpeg("x");
    // Shared by the rows that build their headers by hand; rows made with signedFor take a fresh
    // date.
    const std::string date = Now();
    const std::string resource = "/brindlecove/stock/7.jpg";
    // The path is what is requested, while the headers may have been signed for something else on
    // purpose. The name is there to identify the row in a failure message.
    struct Case
    {
        const char* name;
        std::string path;
        httplib::Headers headers;
        std::string body;
        int status;
        const char* code;
    };
    const std::string md5 = Md5Base64(jpeg);
    // Signs for the usual JPEG unless told otherwise. A row that sends another body must pass that
    // body here too, or it would fail on the digest before testing what it is meant to test.
    auto signedFor = [&](const std::string& signedResource, const std::string& when = Now(),
                         const std::string& body = Jpeg("x")) { return SignedFor(signedResource, body, when); };
    // Removes the header after signing. The signature still covers the digest, so the server,
    // which now sees an empty digest line, computes a different one: 403 SignatureDoesNotMatch
    // instead of 400 InvalidDigest.
    auto unsignedMd5 = [&](const httplib::Headers& headers) {
        httplib::Headers without = headers;
        without.erase("Content-MD5");
        return without;
    };
    // Sent as image/jpeg with a matching digest, so the refusal has to come from looking at the
    // content.
    const std::string notJpeg = "\x89PNG\r\n\x1a\n not a jpeg";
    // Has a JPEG's opening and closing markers around 1000 filler bytes. A check of the two ends
    // alone would accept it.
    const std::string onlyBegins = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(1000, 'x') + "\xFF\xD9";
    // Here the start is genuine but the last 40 bytes are gone. The digest is taken over the
    // shortened body, so it matches.
    const std::string truncated = jpeg.substr(0, jpeg.size() - 40);
    // Exceeds the 65,536-byte limit by the size of the JPEG itself.
    const std::string tooLarge = jpeg + std::string(64 * 1024, 'x');
    // More than 8 MiB, far past the limit. The client must still receive a proper error reply
    // rather than a broken connection.
    const std::string farTooLarge = jpeg + std::string(8 * 1024 * 1024, 'x');
    // A row should have one thing wrong, so that its code has one cause. The skewed dates are
    // correctly signed, and rows with a bad object name are signed for that name. The replayed row
    // has headers that agree with one another but name the digest of a different body. 2147483648
    // is one more than the largest signed 32-bit number. The encoded dot segments are signed in
    // decoded form, so the name is what gets refused, not the signature.
    const Case cases[] = {
        {"no signature", resource, {{"Date", date}, {"Content-MD5", md5}}, jpeg, 403, "AccessDenied"},
        {"wrong secret",
         resource,
         {{"Date", date},
          {"Content-MD5", md5},
          {"Authorization", Authorization(KeyId, "not-the-secret", "PUT", "image/jpeg", date, resource, md5)}},
         jpeg,
         403,
         "SignatureDoesNotMatch"},
        {"unknown key id",
         resource,
         {{"Date", date},
          {"Content-MD5", md5},
          {"Authorization",
           Authorization("someoneelse0000000000000", Secret, "PUT", "image/jpeg", date, resource, md5)}},
         jpeg,
         403,
         "InvalidAccessKeyId"},
        {"signed for another object", resource, signedFor("/brindlecove/stock/8.jpg"), jpeg, 403,
         "SignatureDoesNotMatch"},
        {"signed as GET",
         resource,
         {{"Date", date},
          {"Content-MD5", md5},
          {"Authorization", Authorization(KeyId, Secret, "GET", "image/jpeg", date, resource, md5)}},
         jpeg,
         403,
         "SignatureDoesNotMatch"},
        {"malformed authorization",
         resource,
         {{"Date", date}, {"Content-MD5", md5}, {"Authorization", "Bearer abc"}},
         jpeg,
         403,
         "AccessDenied"},
        {"no date",
         resource,
         {{"Content-MD5", md5},
          {"Authorization", Authorization(KeyId, Secret, "PUT", "image/jpeg", "", resource, md5)}},
         jpeg,
         403,
         "AccessDenied"},
        {"date 16 minutes old", resource, signedFor(resource, Now(-16min)), jpeg, 403, "RequestTimeTooSkewed"},
        {"date 16 minutes ahead", resource, signedFor(resource, Now(16min)), jpeg, 403, "RequestTimeTooSkewed"},
        {"no Content-MD5, signed without one",
         resource,
         {{"Date", date}, {"Authorization", Authorization(KeyId, Secret, "PUT", "image/jpeg", date, resource)}},
         jpeg,
         400,
         "InvalidDigest"},
        {"no Content-MD5, signed with one", resource, unsignedMd5(signedFor(resource)), jpeg, 403,
         "SignatureDoesNotMatch"},
        {"a captured upload replayed with another body", resource, signedFor(resource), Jpeg("y"), 400,
         "InvalidDigest"},
        {"not a jpeg", resource, signedFor(resource, Now(), notJpeg), notJpeg, 400, "InvalidArgument"},
        {"only the first bytes of a jpeg", resource, signedFor(resource, Now(), onlyBegins), onlyBegins, 400,
         "InvalidArgument"},
        {"a jpeg cut short", resource, signedFor(resource, Now(), truncated), truncated, 400, "InvalidArgument"},
        {"empty body", resource, signedFor(resource, Now(), ""), "", 400, "InvalidArgument"},
        {"too large", resource, signedFor(resource, Now(), tooLarge), tooLarge, 400, "EntityTooLarge"},
        {"far too large", resource, signedFor(resource, Now(), farTooLarge), farTooLarge, 400, "EntityTooLarge"},
        {"no such word", "/brindlecove/stock/999.jpg", signedFor("/brindlecove/stock/999.jpg"), jpeg, 403,
         "AccessDenied"},
        {"a leading zero", "/brindlecove/stock/07.jpg", signedFor("/brindlecove/stock/07.jpg"), jpeg, 400,
         "InvalidObjectName"},
        {"word zero", "/brindlecove/stock/0.jpg", signedFor("/brindlecove/stock/0.jpg"), jpeg, 400,
         "InvalidObjectName"},
        {"beyond any word id", "/brindlecove/stock/2147483648.jpg", signedFor("/brindlecove/stock/2147483648.jpg"),
         jpeg, 400, "InvalidObjectName"},
        {"other bucket", "/otherbucket/stock/7.jpg", signedFor("/otherbucket/stock/7.jpg"), jpeg, 404, "NoSuchBucket"},
        {"png key", "/brindlecove/stock/7.png", signedFor("/brindlecove/stock/7.png"), jpeg, 400, "InvalidObjectName"},
        {"other folder", "/brindlecove/other/1.jpg", signedFor("/brindlecove/other/1.jpg"), jpeg, 400,
         "InvalidObjectName"},
        {"dot segments", "/brindlecove/stock/../x", signedFor("/brindlecove/stock/../x"), jpeg, 400,
         "InvalidObjectName"},
        {"encoded dot segments", "/brindlecove/stock/%2e%2e/7.jpg", signedFor("/brindlecove/stock/../7.jpg"), jpeg, 400,
         "InvalidObjectName"},
        {"name before digits", "/brindlecove/stock/a7.jpg", signedFor("/brindlecove/stock/a7.jpg"), jpeg, 400,
         "InvalidObjectName"},
        {"trailing part", "/brindlecove/stock/7.jpg.sh", signedFor("/brindlecove/stock/7.jpg.sh"), jpeg, 400,
         "InvalidObjectName"},
    };

    httplib::Client client(Host, config.ossPort);
    for (const Case& c : cases) {
        auto reply = client.Put(c.path.c_str(), c.headers, c.body, "image/jpeg");
        // Stops the test if there is no reply, since the checks below read it; the others merely
        // record a failure and let the remaining rows run.
        ASSERT_TRUE(reply) << c.name << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, c.status) << c.name << "\n" << reply->body;
        EXPECT_EQ(XmlCode(reply->body), c.code) << c.name << "\n" << reply->body;
        EXPECT_TRUE(reply->body.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << c.name;
        const std::string requestId = reply->get_header_value("x-oss-request-id");
        EXPECT_FALSE(requestId.empty()) << c.name;
        // The id in the XML must be the one in the header, so a reported error can be matched by
        // either.
        EXPECT_NE(reply->body.find("<RequestId>" + requestId + "</RequestId>"), std::string::npos) << c.name;
        // The reply to a failed signature must not quote the secret, whatever else it explains.
        EXPECT_EQ(reply->body.find(Secret), std::string::npos) << c.name;
    }
    // Most rows aim at this key, so one accepted upload among them would leave the file here.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "objects" / "brindlecove" / "stock" / "7.jpg"));
    // Where "stock/../x" would land if the dot segments were resolved against the bucket's
    // directory.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "objects" / "brindlecove" / "x"));

    // NoSuchKey, not InvalidObjectName: the name is well formed and there is simply nothing stored
    // under it.
    auto missing = client.Get("/brindlecove/stock/7.jpg");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(XmlCode(missing->body), "NoSuchKey");
}

TEST_F(HttpOssTest, WritesNeedAGrantForExactlyThatObject)
{
    config.ossSharedWrites = false;
    config.ossPublicRead = false;
    StartServices();
    const std::string key = "stock/7.jpg", resource = "/brindlecove/stock/7.jpg";
    const std::string first = Jpeg("first"), second = Jpeg("second");

    // The owner's grant stores the picture, and is good again within its size.
    const UploadGrants::Grant grant = grants.Issue(key, static_cast<int64_t>(first.size() + second.size()));
    auto put = GrantedPut(grant, key, first);
    ASSERT_TRUE(put);
    ASSERT_EQ(put->status, 200) << put->body;
    ASSERT_EQ(GrantedPut(grant, key, second)->status, 200);

    // The shared pair still reads.
    httplib::Client client(Host, config.ossPort);
    const std::string date = Now();
    auto read =
        client.Get("/brindlecove/" + key,
                   {{"Date", date}, {"Authorization", Authorization(KeyId, Secret, "GET", "", date, resource)}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_TRUE(read->body == second);

    httplib::Headers withoutToken = GrantedFor(grant, resource, first);
    withoutToken.erase("x-oss-security-token");
    httplib::Headers forged = GrantedFor(grant, resource, first);
    std::string raisedLimit = grant.securityToken;
    raisedLimit.replace(raisedLimit.find(":" + std::to_string(grant.maxBytes) + ":"),
                        std::to_string(grant.maxBytes).size() + 2, ":999999:");
    forged.find("x-oss-security-token")->second = raisedLimit;
    UploadGrants otherProcess(std::chrono::minutes(5), 64 * 1024);
    const UploadGrants::Grant other = grants.Issue("stock/8.jpg", 0);
    const UploadGrants::Grant small = grants.Issue(key, 100);
    struct Case
    {
        const char* name;
        httplib::Headers headers;
        const char* code;
    } cases[] = {
        {"the shared pair without a grant", SignedFor(resource, first), "AccessDenied"},
        {"a grant for another word", GrantedFor(other, resource, first), "AccessDenied"},
        {"an expired grant", GrantedFor(grants.Issue(key, 0, UploadGrants::Clock::now() - 6min), resource, first),
         "SecurityTokenExpired"},
        {"a grant reused past its size", GrantedFor(grant, resource, first), "EntityTooLarge"},
        {"more than the grant holds", GrantedFor(small, resource, first), "EntityTooLarge"},
        {"a token whose limit was raised", forged, "InvalidSecurityToken"},
        {"a grant of an earlier run of the server", GrantedFor(otherProcess.Issue(key, 0), resource, first),
         "InvalidSecurityToken"},
        {"the grant's pair without its token", withoutToken, "AccessDenied"},
        {"a grant's token signed with another grant's pair",
         [&] {
             httplib::Headers h = GrantedFor(other, resource, first);
             h.find("x-oss-security-token")->second = grant.securityToken;
             return h;
         }(),
         "InvalidAccessKeyId"},
    };
    for (const Case& c : cases) {
        auto reply = client.Put(resource.c_str(), c.headers, first, "image/jpeg");
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(XmlCode(reply->body), c.code) << c.name << "\n" << reply->body;
        EXPECT_GE(reply->status, 400) << c.name;
    }
    read = client.Get("/brindlecove/" + key,
                      {{"Date", date}, {"Authorization", Authorization(KeyId, Secret, "GET", "", date, resource)}});
    EXPECT_TRUE(read->body == second) << "no refused upload replaced the picture";
}

// Runs the server twice over the same data, first with private reads and then with public ones.
TEST_F(HttpOssTest, ReadsArePublicUnlessConfiguredButABadSignatureIsAlwaysRefused)
{
    config.ossPublicRead = false;
    StartServices();
    ASSERT_EQ(SignedPut("stock/3.jpg", Jpeg("3"))->status, 200);

    httplib::Client client(Host, config.ossPort);
    // Carries no Authorization header, so it is refused although the object exists.
    EXPECT_EQ(client.Get("/brindlecove/stock/3.jpg")->status, 403);
    const std::string date = Now();
    // A GET has no body, so type and digest are signed as empty strings and no Content-MD5 is
    // sent.
    auto signedGet = client.Get(
        "/brindlecove/stock/3.jpg",
        {{"Date", date}, {"Authorization", Authorization(KeyId, Secret, "GET", "", date, "/brindlecove/stock/3.jpg")}});
    EXPECT_EQ(signedGet->status, 200);
    EXPECT_TRUE(signedGet->body == Jpeg("3"));

    // The running instance must go first, because the next one listens on the same address and
    // ports. The object uploaded above stays on disk and is read again below.
    services.reset();
    config.ossPublicRead = true;
    StartServices();
    EXPECT_EQ(client.Get("/brindlecove/stock/3.jpg")->status, 200);
    // The same read succeeds without any signature, as just shown. Presenting one that does not
    // verify must still fail instead of falling back to public access.
    auto forged =
        client.Get("/brindlecove/stock/3.jpg",
                   {{"Date", date},
                    {"Authorization", Authorization(KeyId, "wrong", "GET", "", date, "/brindlecove/stock/3.jpg")}});
    EXPECT_EQ(forged->status, 403);
    EXPECT_EQ(XmlCode(forged->body), "SignatureDoesNotMatch");
}

// Covers the start without keys, a restart that has to reuse the generated pair, and a start with
// half a pair, which must fail.
TEST_F(HttpOssTest, WithoutConfiguredKeysAPairIsGeneratedOwnerOnlyAndKeptAcrossRestarts)
{
    config.ossAccessKeyId.clear();
    config.ossAccessKeySecret.clear();
    // Keeps a pair set in the surrounding environment out of this test. The change lasts for the
    // rest of the test process.
    unsetenv("ZISHI_OSS_ACCESS_KEY_ID");
    unsetenv("ZISHI_OSS_ACCESS_KEY_SECRET");
    StartServices();

    const fs::path file = fs::path(dir) / "oss-credentials";
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::string line, id, secret;
    while (std::getline(in, line)) {
        // The prefix is 24 characters long, so substr(24) starts just after the equals sign; for
        // the secret's prefix it is 28. A missing line leaves the string empty and fails the size
        // checks.
        if (line.starts_with("ZISHI_OSS_ACCESS_KEY_ID="))
            id = line.substr(24);
        if (line.starts_with("ZISHI_OSS_ACCESS_KEY_SECRET="))
            secret = line.substr(28);
    }
    EXPECT_EQ(id.size(), 24u);
    EXPECT_EQ(secret.size(), 30u);
    EXPECT_EQ(services->OssAccessKeyId(), id);

    // config still holds no keys, so an unchanged id after this restart has to come from what the
    // first run stored.
    services.reset();
    StartServices();
    EXPECT_EQ(services->OssAccessKeyId(), id);
    const std::string date = Now();
    httplib::Client client(Host, config.ossPort);
    const std::string md5 = Md5Base64(Jpeg("5"));
    // Built by hand because SignedFor uses the fixed test keys. Success proves that the secret
    // survived the restart as well, which comparing ids alone would not.
    auto put = client.Put(
        "/brindlecove/stock/5.jpg",
        {{"Date", date},
         {"Content-MD5", md5},
         {"Authorization", Authorization(id, secret, "PUT", "image/jpeg", date, "/brindlecove/stock/5.jpg", md5)}},
        Jpeg("5"), "image/jpeg");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200) << put->body;

    // Half a pair is a configuration mistake, not a reason to invent a key.
    services.reset();
    config.ossAccessKeyId = "only-the-id";
    // Replaces the AuthStore, destroying the earlier one, after the services have been reset.
    auth = std::make_unique<AuthStore>(config);
    HttpServices half(config, *auth);
    std::string error;
    EXPECT_FALSE(half.Start(&error));
    EXPECT_FALSE(error.empty());
}
