/*
 * Tests the functions that read and rewrite the provider registry file. Each test puts a text into
 * the fixture's private file, calls RegistryUtility, and compares the file, the providers read
 * back or the reason held by LastError. Many expectations are byte for byte, because they also fix
 * when the file may be rewritten: a registration of a known name, a damaged file and a foreign
 * file must leave it alone. Providers read from the file belong to the test and are given back
 * with release().
 */
#include "ProviderTestFixture.h"

#include <StoreCore/LastError.h>
#include <StoreCore/Provider.h>
#include <StoreCore/RegistryUtility.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <string>
#include <vector>

using namespace Vel::StoreCore;
using namespace VelStoreCoreTests;

namespace {

// RapidXml's printer ends a document with an empty line.
const std::string kPrinterEnd = "\n";

// Adds a matching pair to the fixture: what readProviders() returns has to go through release(),
// or the provider objects leak.
class RegistryUtilityTest : public ProviderTestFixture {
protected:
    // Reads the file anew on each call. A file that cannot be used shows up as an empty vector,
    // not as an exception.
    std::vector<Provider*> readProviders()
    {
        std::vector<Provider*> providers;
        RegistryUtility::GetProviderCollection(providers);
        return providers;
    }

    // Providers are given up through Dispose(), not delete. Clearing the vector afterwards leaves
    // no pointers to disposed objects behind.
    static void release(std::vector<Provider*>& providers)
    {
        for (Provider* provider : providers)
            provider->Dispose();
        providers.clear();
    }
};

TEST_F(RegistryUtilityTest, RegisteringAppendsAnEntryInTheFileLayoutAndReadsBack)
{
    writeRegistry(entryXml("StoreCore.SHP.1.0", "libShapeStore.so"));
    RegistryUtility::RegisterProvider("Test.A & B.1.0", "A display", "about <A>", "1.0", "2.0", "/opt/lib/libA.so",
        false);

    // The whole document is printed again, not just extended. The old entry compares equal because
    // entryXml() uses the printer's own layout, and the extra line end comes from the printer.
    // Special characters are escaped in the file, so "A & B" is stored as "A &amp; B", and the
    // reads below must give back the plain form.
    EXPECT_EQ(registryText(),
        registryXml(entryXml("StoreCore.SHP.1.0", "libShapeStore.so")
            + "\t<FeatureProvider>\n\t\t<Name>Test.A &amp; B.1.0</Name>\n\t\t<DisplayName>A display</DisplayName>\n"
              "\t\t<Description>about &lt;A&gt;</Description>\n\t\t<Managed>false</Managed>\n"
              "\t\t<Version>1.0</Version>\n\t\t<FeatureDataObjectsVersion>2.0</FeatureDataObjectsVersion>\n"
              "\t\t<LibraryPath>/opt/lib/libA.so</LibraryPath>\n\t</FeatureProvider>\n")
            + kPrinterEnd);

    std::vector<Provider*> providers = readProviders();
    // The vector is indexed below, so a wrong size has to end the test here.
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_STREQ(providers[0]->GetName(), "StoreCore.SHP.1.0");
    EXPECT_STREQ(providers[0]->GetLibraryPath(), "libShapeStore.so");
    EXPECT_STREQ(providers[1]->GetName(), "Test.A & B.1.0");
    EXPECT_STREQ(providers[1]->GetDisplayName(), "A display");
    EXPECT_STREQ(providers[1]->GetDescription(), "about <A>");
    EXPECT_STREQ(providers[1]->GetVersion(), "1.0");
    EXPECT_STREQ(providers[1]->GetFeatureDataObjectsVersion(), "2.0");
    EXPECT_STREQ(providers[1]->GetLibraryPath(), "/opt/lib/libA.so");
    // The writer's "false" still reads as managed: only "False" does not.
    EXPECT_TRUE(providers[1]->GetIsManaged());
    release(providers);
}

// Being managed is the default. Of the four entries, "false", "FALSE" and the one with no such
// element at all read as managed, and only "False" turns it off.
TEST_F(RegistryUtilityTest, OnlyTheExactTextFalseReadsAsUnmanaged)
{
    writeRegistry(entryXml("a", "x", "false") + entryXml("b", "x", "False") + entryXml("c", "x", "FALSE")
        + "\t<FeatureProvider><Name>d</Name></FeatureProvider>\n");
    std::vector<Provider*> providers = readProviders();
    ASSERT_EQ(providers.size(), 4u);
    EXPECT_TRUE(providers[0]->GetIsManaged());
    EXPECT_FALSE(providers[1]->GetIsManaged());
    EXPECT_TRUE(providers[2]->GetIsManaged());
    // Missing children read as empty texts.
    EXPECT_TRUE(providers[3]->GetIsManaged());
    EXPECT_STREQ(providers[3]->GetLibraryPath(), "");
    EXPECT_STREQ(providers[3]->GetDescription(), "");
    release(providers);
}

// Pins down which entry answers for a name and what happens to the output text. An absent path
// element makes the search go on to the next entry of that name, while an empty one counts as
// found and yields an empty path.
TEST_F(RegistryUtilityTest, LibraryLocationLookUp)
{
    writeRegistry(entryXml("Test.Upper.1.0", "upper.so")
        + "\t<FeatureProvider><Name>Test.Twice.1.0</Name></FeatureProvider>\n"
        + entryXml("Test.Twice.1.0", "second.so") + entryXml("Test.Twice.1.0", "third.so")
        + "\t<FeatureProvider><Name>Test.Empty.1.0</Name><LibraryPath/></FeatureProvider>\n");

    struct Case {
        const char* name;
        bool found;
        const char* path;
    };
    const Case cases[] = {
        {"Test.Upper.1.0", true, "upper.so"},
        {"test.upper.1.0", false, "unchanged"}, // names in the file are compared exactly
        {"Test.Twice.1.0", true, "second.so"},  // an entry without a library path is skipped
        {"Test.Empty.1.0", true, ""},
        {"Test.None.1.0", false, "unchanged"},
        {"", false, "unchanged"},
        {nullptr, false, "unchanged"},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a miss can be seen to leave the caller's text
        // untouched.
        std::string path = "unchanged";
        // Streaming a null char pointer is not allowed, hence the replacement word in the message.
        EXPECT_EQ(RegistryUtility::GetLibraryLocation(c.name, path), c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(path, c.path) << (c.name ? c.name : "null");
    }
}

TEST_F(RegistryUtilityTest, AnUnparsableFileIsReportedAndYieldsNothing)
{
    // The wrong closing tag is in the second entry. The first one is well formed, yet it must not
    // be read either: a file counts as a whole or not at all.
    const std::string damaged = "<FeatureProviderRegistry>\n" + entryXml("Test.A.1.0", "a.so")
        + "\t<FeatureProvider><Name>Test.B.1.0</Nam></FeatureProvider>\n</FeatureProviderRegistry>\n";
    // Written directly, since writeRegistry() would wrap the text in a second root element.
    writeText(m_registryPath, damaged);

    testing::internal::CaptureStdout();
    std::vector<Provider*> providers = readProviders();
    std::string path = "unchanged";
    bool found = RegistryUtility::GetLibraryLocation("Test.A.1.0", path);
    RegistryUtility::RegisterProvider("Test.C.1.0", "", "", "", "", "c.so", true);
    fflush(stdout);
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(providers.empty());
    EXPECT_FALSE(found);
    EXPECT_EQ(path, "unchanged");
    // Registering must not replace a file it could not parse, or the entries in it would be lost.
    EXPECT_EQ(registryText(), damaged);
    // Nothing is printed; the reason names the file for the caller's log.
    EXPECT_EQ(printed, "");
    // Calling rfind() with position 0 tests for a prefix: it returns 0 only if the reason starts
    // with this text. What the parser adds after it is left open.
    EXPECT_EQ(LastError::text().rfind("can not open: " + m_registryPath + ": ", 0), 0u) << LastError::text();
}

// Unlike a damaged file, these are an empty file or well-formed XML of another kind. Reading,
// registering and unregistering all have to pass over them without output or change.
TEST_F(RegistryUtilityTest, FilesThatAreNotARegistryYieldNothingSilently)
{
    const std::string contents[] = {
        "",
        "<Registry>" + entryXml("Test.A.1.0", "a.so") + "</Registry>",
        // Only the first child's name is checked.
        registryXml("\t<Other/>\n" + entryXml("Test.A.1.0", "a.so")),
    };
    for (const std::string& content : contents) {
        writeText(m_registryPath, content);
        testing::internal::CaptureStdout();
        std::vector<Provider*> providers = readProviders();
        std::string path;
        EXPECT_FALSE(RegistryUtility::GetLibraryLocation("Test.A.1.0", path));
        RegistryUtility::RegisterProvider("Test.C.1.0", "", "", "", "", "c.so", true);
        RegistryUtility::UnregisterProvider("Test.A.1.0");
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(providers.empty());
        // Unregistering is the telling call here: in a real registry it reprints the file even
        // when no name matches.
        EXPECT_EQ(registryText(), content);
    }

    // Later entries are read whatever their element is called.
    writeRegistry(entryXml("Test.A.1.0", "a.so") + "\t<Other><Name>Test.B.1.0</Name></Other>\n");
    std::vector<Provider*> providers = readProviders();
    // The first child has the expected name, so the file passes as a registry and the differently
    // named second entry is read too.
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_STREQ(providers[1]->GetName(), "Test.B.1.0");
    release(providers);
}

// Without a file, neither writing call may leave one behind, and the reading calls report nothing
// found.
TEST_F(RegistryUtilityTest, AMissingFileIsNeverCreated)
{
    RegistryUtility::RegisterProvider("Test.A.1.0", "", "", "", "", "a.so", true);
    RegistryUtility::UnregisterProvider("Test.A.1.0");
    std::string path;
    EXPECT_FALSE(RegistryUtility::GetLibraryLocation("Test.A.1.0", path));
    EXPECT_TRUE(readProviders().empty());
    EXPECT_FALSE(std::filesystem::exists(m_registryPath));
}

TEST_F(RegistryUtilityTest, RegisteringAKnownNameLeavesTheFileUnchanged)
{
    // Hand-written layout: an untouched file keeps it byte for byte.
    const std::string content = "<FeatureProviderRegistry><FeatureProvider><Name>Test.A.1.0</Name>"
                                "<LibraryPath>a.so</LibraryPath></FeatureProvider></FeatureProviderRegistry>";
    writeText(m_registryPath, content);
    // Every value but the name differs from the file, so any update of the entry would show.
    RegistryUtility::RegisterProvider("Test.A.1.0", "new", "new", "9", "9", "new.so", false);
    EXPECT_EQ(registryText(), content);
}

// Forces a real write error through the process's file size limit and checks that both rewriting
// calls leave the old file whole.
TEST_F(RegistryUtilityTest, AFailedRewriteKeepsTheFileAndLeavesItsReason)
{
    writeRegistry(entryXml("Test.A.1.0", "a.so"));
    const std::string before = registryText();
    // Files may grow to one byte only: the rewrite fails while writing.
    struct rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so the process can raise the soft one
    // again afterwards.
    small.rlim_cur = 1;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can handle, so it must be set before the
    // limit is.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Makes sure that the reason checked below comes from this test and not from an earlier one.
    LastError::clear();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    RegistryUtility::RegisterProvider("Test.B.1.0", "", "", "", "", "b.so", true);
    RegistryUtility::UnregisterProvider("Test.A.1.0");
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Comes after the limit is restored, so that no write in between can raise the signal with its
    // old handling.
    std::signal(SIGXFSZ, handler);

    // The old text is longer than the one byte allowed. It could not survive if the file were
    // emptied and written in place.
    EXPECT_EQ(registryText(), before);
    const std::string reason = LastError::take();
    // Looks for parts of the reason only, as the wording around them is not fixed.
    EXPECT_NE(reason.find("provider registry"), std::string::npos) << reason;
    EXPECT_NE(reason.find(m_registryPath), std::string::npos) << reason;
}

TEST_F(RegistryUtilityTest, UnregisteringRemovesTheFirstEntryOfTheNameAndRewritesTheFile)
{
    writeText(m_registryPath,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- providers of the build -->\n"
        "<FeatureProviderRegistry><FeatureProvider><Name>Test.A.1.0</Name><LibraryPath>a.so</LibraryPath>"
        "</FeatureProvider></FeatureProviderRegistry>");

    // No match: the same content in the printer's layout, declaration and
    // comment kept.
    RegistryUtility::UnregisterProvider("Test.B.1.0");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- providers of the build -->\n";
    // A name without a match still causes a rewrite: the one-line entry comes out indented, one
    // element per line. Compare registering a known name, which keeps the bytes.
    EXPECT_EQ(registryText(),
        declaration
            + registryXml("\t<FeatureProvider>\n\t\t<Name>Test.A.1.0</Name>\n\t\t<LibraryPath>a.so</LibraryPath>\n"
                          "\t</FeatureProvider>\n")
            + kPrinterEnd);

    RegistryUtility::RegisterProvider("Test.B.1.0", "", "", "", "", "b.so", true);
    RegistryUtility::RegisterProvider("Test.C.1.0", "", "", "", "", "c.so", true);
    // Takes out the middle one of A, B and C, so the checks below also show that the neighbours
    // keep their order.
    RegistryUtility::UnregisterProvider("Test.B.1.0");
    std::vector<Provider*> providers = readProviders();
    ASSERT_EQ(providers.size(), 2u);
    EXPECT_STREQ(providers[0]->GetName(), "Test.A.1.0");
    EXPECT_STREQ(providers[1]->GetName(), "Test.C.1.0");
    release(providers);
    // No temporary file is left beside the registry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 1);
}

// An empty root has no first child whose name could be checked, and it must still be accepted as a
// registry.
TEST_F(RegistryUtilityTest, AnEmptyRegistryTakesItsFirstEntry)
{
    writeText(m_registryPath, "<FeatureProviderRegistry/>\n");
    RegistryUtility::RegisterProvider("Test.A.1.0", "d", "e", "1.0", "2.0", "a.so", true);
    std::string path;
    EXPECT_TRUE(RegistryUtility::GetLibraryLocation("Test.A.1.0", path));
    EXPECT_EQ(path, "a.so");
}

TEST_F(RegistryUtilityTest, LibraryPathsResolveAgainstTheRegistryFolder)
{
    const std::string folder = m_folder + "/";
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath("libA.so"), folder + "libA.so");
    // Backslashes become slashes before the path is joined to the folder, so "plugins\libA.so"
    // ends up in a subfolder instead of naming one odd file.
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath("plugins\\libA.so"), folder + "plugins/libA.so");
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath("/opt/lib/libA.so"), "/opt/lib/libA.so");
    // A drive letter makes the path absolute on this platform too: it is not joined to the folder,
    // only its slashes change.
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath("D:\\lib\\A.dll"), "D:/lib/A.dll");
    // An empty path stays empty and does not turn into the folder itself, so a missing library
    // path can still be recognised.
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath(""), "");

    // A registry path given with backslashes works as well.
    std::string windowsStyle = m_registryPath;
    for (char& c : windowsStyle) {
        if (c == '/')
            c = '\\';
    }
    // Gives the path its leading slash back, so that it stays absolute: "/tmp/x/dataproviders.xml"
    // is now "/tmp\x\dataproviders.xml".
    windowsStyle[0] = '/';
    RegistryUtility::SetFileName(windowsStyle.c_str());
    // Writes through the ordinary path in m_registryPath. The lookup below succeeds only if the
    // path with backslashes leads to that same file.
    writeRegistry(entryXml("Test.A.1.0", "a.so"));
    std::string path;
    EXPECT_TRUE(RegistryUtility::GetLibraryLocation("Test.A.1.0", path));
    // The folder taken from the backslash path has to come out with forward slashes as well.
    EXPECT_EQ(RegistryUtility::ResolveLibraryPath(path), folder + "a.so");
}

} // namespace
