#pragma once

#include <list>
#include <memory>
#include <string>

#include <tinyxml2.h>

#include <dorvi/nas.h>

// Reading NasInfoList.xml:
//
//   <AnyRoot>
//     <NasList>
//       <Nas>
//         <ModelName/> <InternalModelName/> <Firmware/>
//         <ControllerList>
//           <Controller><SerialNumber/></Controller> ...
//         </ControllerList>
//         <MasterIP/> <Port/> <HttpsEnabled/> <Username/> <Password/>
//       </Nas> ...
//     </NasList>
//   </AnyRoot>
//
// Only the first child element of each name counts; other elements,
// attributes and comments are ignored.
namespace zarn::dorvi {

// The file, loaded with tinyxml2's defaults. Throws Exception
// "Failed to load the file: '<name>' (status=<tinyxml2 error number>)".
std::unique_ptr<tinyxml2::XMLDocument> LoadXmlFile(const std::string& fileName);

// The Nas elements of the root's first NasList child, in document order;
// empty without a root or a NasList. Throws the first CreateNas failure.
std::list<Nas> ParseNasList(const tinyxml2::XMLDocument& document);

// The serial number from the SerialNumber of the first Controller elements of
// the ControllerList: the first one when there is one or the first two are
// equal, else the first without its last character (empty stays empty).
// Throws Exception "No such name: SerialNumber" for a Controller without
// one, "Cannot find the serial number." when there is no Controller.
std::string GetSerialNumber(const tinyxml2::XMLElement& nasElement);

// One Nas element, its fields read in a fixed order. Throws Exception
// "No such name: " + the first missing element, and GetSerialNumber's.
Nas CreateNas(const tinyxml2::XMLElement& nasElement);

}  // namespace zarn::dorvi
