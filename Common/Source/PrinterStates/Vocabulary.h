// The element, attribute and value names of the configuration files.
// Compared byte by byte, case-sensitive.
#pragma once

#include <string_view>

namespace Vocabulary {

// Printer-model file: elements.
inline constexpr std::string_view kVarnelPrinting = "varnel_printing";
// Element names are matched as the SAX handler builds them. Without a namespace URI that is the
// qualified name as written, so a prefixed "x:papers" would not match "papers".
inline constexpr std::string_view kPapers = "papers";
inline constexpr std::string_view kPaper = "paper";
inline constexpr std::string_view kSizes = "sizes";
inline constexpr std::string_view kSize = "size";
inline constexpr std::string_view kWidth = "width";
inline constexpr std::string_view kHeight = "height";
inline constexpr std::string_view kOffsets = "offsets";
inline constexpr std::string_view kOffset = "offset";
inline constexpr std::string_view kTop = "top";
inline constexpr std::string_view kLeft = "left";
inline constexpr std::string_view kBottom = "bottom";
inline constexpr std::string_view kRight = "right";
inline constexpr std::string_view kPrinters = "printers";
inline constexpr std::string_view kPrinter = "printer";
inline constexpr std::string_view kIcon = "icon";
inline constexpr std::string_view kRotate = "rotate";
// The hyphens are part of the name: "drag_and_drop" or "dragAndDrop" matches nothing.
inline constexpr std::string_view kDragAndDrop = "drag-and-drop";
inline constexpr std::string_view kMediaRemaining = "mediaRemaining";
inline constexpr std::string_view kNames = "names";
inline constexpr std::string_view kProductName = "productname";
inline constexpr std::string_view kLongName = "longname";
inline constexpr std::string_view kShortName = "shortname";
// Since matching is case-sensitive, spelling must be exact: "paperRefs", "mediaCapacities" and
// "mediaRemaining" have inner capitals while "lutnames" and "productname" do not, and "paperrefs"
// would match nothing.
inline constexpr std::string_view kPaperRefs = "paperRefs";
inline constexpr std::string_view kPaperRef = "paperRef";
inline constexpr std::string_view kMediaCapacities = "mediaCapacities";
inline constexpr std::string_view kMediaCapacity = "mediaCapacity";
inline constexpr std::string_view kLutNames = "lutnames";
inline constexpr std::string_view kLut = "lut";
inline constexpr std::string_view kHeads = "heads";
inline constexpr std::string_view kHead = "head";
inline constexpr std::string_view kLutModules = "lutmodules";
inline constexpr std::string_view kLutModule = "lutmodule";
// Both of these names are hyphenated and must appear exactly so.
inline constexpr std::string_view kFirmwareFileNameSpecs = "firmware-file-name-specs";
inline constexpr std::string_view kFileNameSpec = "file-name-spec";
inline constexpr std::string_view kPrefix = "prefix";
inline constexpr std::string_view kExtension = "extension";

// Printer-model file: attributes.
inline constexpr std::string_view kId = "id";
// Attributes are looked up by local name, the key the SAX handler uses for its AttributeMap. A
// namespace prefix on an attribute therefore does not change which of these it matches.
inline constexpr std::string_view kResourceId = "resourceId";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kUnits = "units";
inline constexpr std::string_view kVid = "vid";
inline constexpr std::string_view kPid = "pid";
inline constexpr std::string_view kSupported = "supported";
inline constexpr std::string_view kPaperId = "paperId";
inline constexpr std::string_view kSendToPrinterAs = "sendToPrinterAs";
// Long camel-case names: "sizeReportedByPrinterAs" and "capacityCodeFromPrinter" must keep their
// capitals.
inline constexpr std::string_view kSizeReportedByPrinterAs = "sizeReportedByPrinterAs";
inline constexpr std::string_view kCapacityCodeFromPrinter = "capacityCodeFromPrinter";
inline constexpr std::string_view kDefault = "default";
inline constexpr std::string_view kLutRef = "lutref";

// Printer-model file: values.
inline constexpr std::string_view kTrue = "true";
inline constexpr std::string_view kFalse = "false";
// These are matched whole, so "inch" or "Inches" matches none of them.
inline constexpr std::string_view kInches = "inches";
inline constexpr std::string_view kPixels = "pixels";
inline constexpr std::string_view kMmTenths = "mm_tenths";
inline constexpr std::string_view kPoints = "points";

// Identifier file: elements (its entries' text element is kName).
inline constexpr std::string_view kIds = "ids";
inline constexpr std::string_view kVendorIds = "vendor-ids";
inline constexpr std::string_view kVendor = "vendor";
inline constexpr std::string_view kProductIds = "product-ids";
inline constexpr std::string_view kProduct = "product";

}  // namespace Vocabulary
