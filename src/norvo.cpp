#include <norvo/factory.h>
#include <norvo/norvo_interface.h>

// Out of line so that these members, and with them the vtables and type
// information of the interfaces, leave the library.

namespace zarn::norvo {

Norvo::Norvo() = default;
Norvo::Norvo(const Norvo&) = default;
Norvo& Norvo::operator=(const Norvo&) = default;
Norvo::~Norvo() = default;

NorvoFactory::NorvoFactory() = default;
NorvoFactory::NorvoFactory(const NorvoFactory&) = default;
NorvoFactory& NorvoFactory::operator=(const NorvoFactory&) = default;
NorvoFactory::~NorvoFactory() = default;

}  // namespace zarn::norvo
