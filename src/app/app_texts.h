#pragma once
// The converter's own texts: captions, messages, file names and the maker's address.
#include <string_view>

#ifndef KELVRA_MAKER_WEB_ADDRESS
#define KELVRA_MAKER_WEB_ADDRESS "www.ostrane.com"
#endif

namespace kelvra::app {

inline constexpr std::string_view kApplicationTitle = "Ostrane Kelvra";
// The maker's web address: shown in the window caption and opened by "Visit Ostrane Website"
// and the about box. Set at build time (KELVRA_MAKER_WEB_ADDRESS).
inline constexpr std::string_view kMakerWebAddress = KELVRA_MAKER_WEB_ADDRESS;
inline constexpr std::string_view kMainCaptionPrefix = "Kelvra - ";

inline constexpr std::string_view kHelpFileName = "kelvra.hlp";
inline constexpr std::string_view kHelpTopic = "welcome";
inline constexpr std::string_view kSettingsExtension = ".ini";

// Messages of the main window and the conversion loop.
inline constexpr std::string_view kNoFilesSelected = "No Files Selected";
inline constexpr std::string_view kNoFilesToConvert = "No Files added to the list to convert to PDF";
inline constexpr std::string_view kInvalidOutputFolder = "Invalid Output Folder";
inline constexpr std::string_view kTerminatedByUser = "PDF File Generation Terminated by user";
inline constexpr std::string_view kCouldNotOpenFile = "Could Not open File ";
inline constexpr std::string_view kFileMayBeOpen = " The file may be open in another program";
inline constexpr std::string_view kConnectToInternet = "Make sure you are connected to the internet then press ok.";
// A file the run leaves alone, followed by why: "<file> was not converted: <reason>."
inline constexpr std::string_view kNotConverted = " was not converted: ";
// A file the system failed to read, followed by the file and the system's reason.
inline constexpr std::string_view kCouldNotRead = "Could not read ";
inline constexpr std::string_view kOperationLoading = "Loading File";
inline constexpr std::string_view kOperationBuilding = "Building PDF File";

}  // namespace kelvra::app
