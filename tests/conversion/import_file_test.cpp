// Tests the frame of the import file's bytes, for one device and for several.
#include "conversion/import_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json/json_text.h"

namespace zorvan {
namespace {

// Builds a tree whose root object has a single "name" member.
std::unique_ptr<JsonTree> DeviceNamed(std::string_view name) {
    auto tree = std::make_unique<JsonTree>();
    tree->SetString(tree->PlaceMember(tree->Root(), "name"), name);
    return tree;
}

TEST(ImportFile, OneDeviceIsEnclosedInBracketLines) {
    JsonTree empty;
    // An empty tree renders as "{ }". The frame's lines end in CRLF, while the device's own text
    // uses LF and TABs.
    EXPECT_EQ(ImportFileBytes(empty), "[\r\n{ }\r\n]\r\n");
    const auto device = DeviceNamed("PLC-1");
    EXPECT_EQ(ImportFileBytes(*device), "[\r\n{\n\t\"name\": \"PLC-1\"\n}\r\n]\r\n");
}

TEST(ImportFile, SeveralDevicesAreJoinedByCommaLines) {
    ImportFileBuilder builder;
    std::string expected = "[\r\n";
    for (const char* name : {"A", "B", "C"}) {
        const auto device = DeviceNamed(name);
        builder.AppendDevice(*device);
        // expected starts as the 3-byte "[\r\n", so the comma line is added before every device
        // but the first.
        if (expected.size() > 3) expected += ",\r\n";
        expected += JsonText(*device, device->Root());
    }
    expected += "\r\n]\r\n";
    EXPECT_EQ(builder.Finish(), expected);
}

TEST(ImportFile, OneDeviceThroughTheBuilderIsTheSingleDeviceFile) {
    const auto device = DeviceNamed("ZORVAN");
    ImportFileBuilder builder;
    builder.AppendDevice(*device);
    // A builder holding one device must give exactly the bytes of the one-device function.
    EXPECT_EQ(builder.Finish(), ImportFileBytes(*device));
    // Finishing leaves the builder ready for the next file.
    builder.AppendDevice(*device);
    EXPECT_EQ(builder.Finish(), ImportFileBytes(*device));
}

}  // namespace
}  // namespace zorvan
