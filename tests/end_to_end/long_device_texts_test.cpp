// The discovery answer and the device description that the host serves, with a friendly name or
// a model name far longer than a document may be. Each stays within its 4095 bytes and stays one
// document that a strict reader takes, with the long text shortened to a whole start of itself.

#include <gtest/gtest.h>

#include <string>

#include "host_process.h"
#include "tests/support/scratch_router.h"
#include "tests/support/well_formed_json.h"
#include "tests/support/well_formed_xml.h"

namespace {

using LongDeviceTexts = ScratchRouterTest;

// The document that the host printed, without the line feed that it adds.
std::string document(const std::string& word) {
    const HostRun run = run_host({word});
    EXPECT_EQ(exit_code(run.status), 0) << run.err;
    std::string text = run.out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

testing::AssertionResult starts(const std::string& text, const std::string& whole) {
    if (whole.compare(0, text.size(), text) == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not a start of the whole text: " << text.substr(0, 200);
}

std::string times(int count, const std::string& piece) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST_F(LongDeviceTexts, AreShortenedSoThatBothDocumentsStayWholeWithinTheirSize) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string name, model;
        std::string read_name, read_model;  // as a reader decodes them whole
        bool model_is_long;
    } rows[] = {
        {"a long name", times(5000, "x"), "QV-R100", times(5000, "x"), "QV-R100", false},
        {"a name that is no UTF-8", times(1500, "\xE9"), "QV-R100", times(1500, fffd), "QV-R100",
         false},
        {"a name of quotation marks", times(2100, "\""), "QV-R100", times(2100, "\""), "QV-R100",
         false},
        {"a name of ampersands", times(1000, "&"), "QV-R100", times(1000, "&"), "QV-R100", false},
        {"a name of two-byte characters", times(2100, "\xC3\xA9"), "QV-R100",
         times(2100, "\xC3\xA9"), "QV-R100", false},
        {"a long model", "Home Router", times(3000, "M"), "Home Router", times(3000, "M"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        router.set_nvram("friendly_name", row.name);
        router.replace_tool("nasctl_samba", "printf '%s\\n' '" + row.model + "'");

        const std::string answer = document("discovery");
        EXPECT_LE(answer.size(), 4095u);
        ASSERT_TRUE(is_well_formed_json(answer)) << answer.substr(0, 200);
        const std::string name = json_string_value(answer, "hostname");
        const std::string model = json_string_value(answer, "model");
        EXPECT_TRUE(starts(name, row.read_name));
        EXPECT_TRUE(starts(model, row.read_model));
        EXPECT_EQ(json_string_value(answer, "IPv6_Netmask"), "unknown");
        // The short text stays whole, and a shortened one takes the room that the others leave,
        // to within one character's escape.
        EXPECT_EQ(row.model_is_long ? name : model,
                  row.model_is_long ? row.read_name : row.read_model);
        if (name != row.read_name || model != row.read_model) {
            EXPECT_GT(answer.size(), 4095u - 6);
        }

        const std::string description = document("description");
        EXPECT_LE(description.size(), 4095u);
        ASSERT_TRUE(is_well_formed_xml(description)) << description.substr(0, 200);
        EXPECT_TRUE(starts(xml_element_text(description, "friendlyName"), row.read_name));
        EXPECT_EQ(row.model_is_long ? xml_element_text(description, "friendlyName")
                                    : xml_element_text(description, "modelName"),
                  row.model_is_long ? row.read_name : row.read_model);
        const std::string model_name = xml_element_text(description, "modelName");
        EXPECT_TRUE(starts(model_name, row.read_model));
        EXPECT_EQ(xml_element_text(description, "modelDescription"), model_name);
        EXPECT_EQ(xml_element_text(description, "presentationURL"), "http://192.0.2.10");
        const std::string friendly_name = xml_element_text(description, "friendlyName");
        if (friendly_name != row.read_name || model_name != row.read_model) {
            EXPECT_GT(description.size(), 4095u - 3 * 5);
        }
    }
}

}  // namespace
