/*
 * Turns the inventory XML into Nas records. Inventory loads the file with LoadXmlFile and passes
 * the document to ParseNasList, which builds one record per Nas element with CreateNas. Child
 * insists that an element exists, while the converters accept whatever it contains, so a missing
 * Port fails the whole list but an unreadable one reads as 0. The records hold copies of the text,
 * so the document can be freed once parsing is done.
 */
#include "nas_reader.h"

#include <utility>
#include <vector>

#include <boost/format.hpp>

namespace zarn::dorvi {

namespace {

using tinyxml2::XMLElement;

const XMLElement& Child(const XMLElement& parent, const char* name) {
    const XMLElement* child = parent.FirstChildElement(name);
    if (child == nullptr) {
        throw Exception(std::string("No such name: ") + name);
    }
    return *child;
}

// The first child node when it is text (CDATA included), else empty.
// tinyxml2's GetText would look past a leading comment.
std::string TextOf(const XMLElement& element) {
    const tinyxml2::XMLNode* first = element.FirstChild();
    const tinyxml2::XMLText* text = first != nullptr ? first->ToText() : nullptr;
    // Value is checked too, since building a std::string from a null pointer is undefined.
    return text != nullptr && text->Value() != nullptr ? text->Value() : "";
}

// Unconvertible text reads as 0 and false: the queries leave the value alone.
uint32_t UnsignedOf(const XMLElement& element) {
    unsigned value = 0;
    element.QueryUnsignedText(&value);
    return value;
}

bool BoolOf(const XMLElement& element) {
    bool value = false;
    element.QueryBoolText(&value);
    return value;
}

}  // namespace

std::unique_ptr<tinyxml2::XMLDocument> LoadXmlFile(const std::string& fileName) {
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    // The document keeps the outcome of the load, so ErrorID below tells what the ignored return
    // value would.
    document->LoadFile(fileName.c_str());
    if (document->ErrorID() != tinyxml2::XML_SUCCESS) {
        throw Exception((boost::format("Failed to load the file: '%1%' (status=%2%)") % fileName %
                         static_cast<int>(document->ErrorID()))
                            .str());
    }
    return document;
}

std::list<Nas> ParseNasList(const tinyxml2::XMLDocument& document) {
    std::list<Nas> inventory;
    // FirstChildElement skips the XML declaration and comments, so this is the root element
    // whatever its name.
    const XMLElement* root = document.FirstChildElement();
    const XMLElement* nasList = root != nullptr ? root->FirstChildElement("NasList") : nullptr;
    if (nasList == nullptr) {
        return inventory;
    }
    for (const XMLElement* nas = nasList->FirstChildElement("Nas"); nas != nullptr;
         nas = nas->NextSiblingElement("Nas")) {
        // One failing record abandons the whole list. Inventory then stores neither a list nor a
        // file time, so its next Get parses the file again.
        inventory.push_back(CreateNas(*nas));
    }
    return inventory;
}

std::string GetSerialNumber(const XMLElement& nasElement) {
    std::vector<std::string> serials;
    // Without a ControllerList the vector stays empty and ends in the same Exception as a list
    // without controllers.
    if (const XMLElement* controllers = nasElement.FirstChildElement("ControllerList")) {
        for (const XMLElement* controller = controllers->FirstChildElement("Controller");
             controller != nullptr; controller = controller->NextSiblingElement("Controller")) {
            // Every Controller must have a SerialNumber, even a third one, although only the first
            // two affect the result.
            serials.push_back(TextOf(Child(*controller, "SerialNumber")));
        }
    }
    if (serials.empty()) {
        throw Exception("Cannot find the serial number.");
    }
    // The size test comes first so that serials[1] is read only when it exists.
    if (serials.size() == 1 || serials[0] == serials[1]) {
        return serials[0];
    }
    // Two controllers of one NAS differ only in their last character.
    std::string serial = serials[0];
    // "SN100A" and "SN100B" give "SN100". The test is needed because pop_back on an empty string
    // is undefined.
    if (!serial.empty()) {
        serial.pop_back();
    }
    return serial;
}

Nas CreateNas(const XMLElement& nasElement) {
    Nas nas;
    NasConnectionInfo& connection = nas.connectionInfo;
    nas.ModelName = TextOf(Child(nasElement, "ModelName"));
    nas.InternalModelName = TextOf(Child(nasElement, "InternalModelName"));
    nas.Firmware = TextOf(Child(nasElement, "Firmware"));
    nas.SerialNumber = GetSerialNumber(nasElement);
    connection.MasterIP = TextOf(Child(nasElement, "MasterIP"));
    connection.Port = UnsignedOf(Child(nasElement, "Port"));
    connection.HttpsEnabled = BoolOf(Child(nasElement, "HttpsEnabled"));
    connection.Username = TextOf(Child(nasElement, "Username"));
    // Stored as it stands in the file, still encoded; DecodePassword is the step that turns such
    // text into the clear password.
    connection.Password = TextOf(Child(nasElement, "Password"));
    return nas;
}

}  // namespace zarn::dorvi
