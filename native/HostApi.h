/*
 * Spells out once the strings that cross the bridge: class names for each platform, JNI
 * signatures, method names and the names of the global entries. An Android call combines a class
 * from android, a name from method and a signature from sig, and its argument list must follow the
 * signature's order. An iOS call takes a class from ios and a method name, with named arguments in
 * place of a signature. The entry names run the other way: NativeBridge::callEntry compares the
 * name the host sends with them. The constants are views of string literals, so they stay valid
 * for the whole run and can be passed around without a copy.
 */
#pragma once
// The phone application's classes and methods that the client calls, in one
// place, so every caller (device data, platform calls, clipboard, channel
// SDK, voice, object store) names the host the same way. Android classes
// are JNI paths; iOS classes are Objective-C class names.
//
// Argument kinds: T text, I integer, B truth value, F callback. A callback
// travels as the integer handle NativeBridge::addCallback gives: an element
// of the Android argument list, a field of the iOS argument record.
#include <string_view>

namespace native::host {

namespace android {
// The packages are separated by slashes, the form JNI's FindClass takes; the dotted form used in
// Java source would not be found.
inline constexpr std::string_view PalvoPublicUtil = "com/palvo/hall/PalvoPublicUtil";
inline constexpr std::string_view AppActivity = "com/palvo/hall/AppActivity";
inline constexpr std::string_view PhoneInfoUtil = "com/palvo/util/PhoneInfoUtil";
inline constexpr std::string_view PalvoImageUtil = "com/palvo/util/PalvoImageUtil";
inline constexpr std::string_view WXPay = "com/palvo/hall/wxapi/WXPay";
inline constexpr std::string_view AliYunClient = "com/palvo/util/AliYunClient";
inline constexpr std::string_view VoiceHelper = "com/palvo/util/VoiceHelper";
}  // namespace android

namespace ios {
inline constexpr std::string_view CurPhoneInfo = "CurPhoneInfo";
inline constexpr std::string_view PhoneInfo = "PhoneInfo";
inline constexpr std::string_view AppController = "AppController";
// The same constant name exists in android with a different value, so the namespace in front
// decides which host class is meant. Bringing both namespaces in with using directives would make
// the name ambiguous.
inline constexpr std::string_view PalvoPublicUtil = "PalvoPublicUtil";
inline constexpr std::string_view AliyunHelp = "AliyunHelp";
inline constexpr std::string_view VoiceManager = "VoiceManager";
inline constexpr std::string_view PaymentViewController = "PaymentViewController";
}  // namespace ios

// JNI signatures of the kinds used.
namespace sig {
inline constexpr std::string_view None = "()V";
inline constexpr std::string_view Text = "()Ljava/lang/String;";
inline constexpr std::string_view Int = "()I";
inline constexpr std::string_view Bool = "()Z";
inline constexpr std::string_view TextToBool = "(Ljava/lang/String;)Z";
inline constexpr std::string_view TextToInt = "(Ljava/lang/String;)I";
inline constexpr std::string_view TextToNone = "(Ljava/lang/String;)V";
inline constexpr std::string_view TextTextToNone = "(Ljava/lang/String;Ljava/lang/String;)V";
inline constexpr std::string_view TextTextToBool = "(Ljava/lang/String;Ljava/lang/String;)Z";
inline constexpr std::string_view Callback = "(I)V";
// Both parameters are ints to JNI, so exchanging the handle and the other integer in the argument
// list would still fit the signature. The order has to be kept right by the caller.
inline constexpr std::string_view CallbackInt = "(II)V";
inline constexpr std::string_view TextTextCallback = "(Ljava/lang/String;Ljava/lang/String;I)V";
inline constexpr std::string_view IntTextTextToBool = "(ILjava/lang/String;Ljava/lang/String;)Z";
inline constexpr std::string_view BoolToBool = "(Z)Z";
inline constexpr std::string_view TextCallback = "(Ljava/lang/String;I)V";
inline constexpr std::string_view TextTextTextCallback = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V";
// The Z inside the parentheses is a truth value passed in, and V says that nothing comes back. In
// TextTextToBool the Z stands after the parentheses and is the result.
inline constexpr std::string_view TextTextTextBoolToNone =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Z)V";
}  // namespace sig

// Methods, by the name the host knows them. Where Android and iOS name one
// function differently, both names are here.
namespace method {
// Device data (PalvoPublicUtil, PhoneInfoUtil, CurPhoneInfo, PhoneInfo).
inline constexpr std::string_view getPhoneType = "getPhoneType";
inline constexpr std::string_view getNetType = "getNetType";
inline constexpr std::string_view getWifiName = "getWifiName";
inline constexpr std::string_view uniqueGlobalDeviceIdentifier = "uniqueGlobalDeviceIdentifier";
inline constexpr std::string_view getSystemVersion = "getSystemVersion";
inline constexpr std::string_view getChannel = "getChannel";
inline constexpr std::string_view getParamsStr = "getParamsStr";
inline constexpr std::string_view getPlatformUserId = "getPlatformUserId";
inline constexpr std::string_view getSDFreeSize = "getSDFreeSize";
inline constexpr std::string_view getSDcardPath = "getSDcardPath";
inline constexpr std::string_view getUserLoginInfor = "getUserLoginInfor";
inline constexpr std::string_view getLocation = "getLocation";
inline constexpr std::string_view getAppVersionCode = "getAppVersionCode";
inline constexpr std::string_view getWifiStrength = "getWifiStrength";
// The string is what the host is asked for, so its spelling is part of the interface; changing it
// on this side alone would ask for another method.
inline constexpr std::string_view getRecordPermisson = "getRecordPermisson";
inline constexpr std::string_view existSDCard = "existSDCard";
inline constexpr std::string_view getGpsEnabled = "getGpsEnabled";
inline constexpr std::string_view isAppInstalled = "isAppInstalled";
inline constexpr std::string_view fileIsExists = "fileIsExists";
inline constexpr std::string_view setClipboardText = "setClipboardText";
inline constexpr std::string_view getApkVersion = "getApkVersion";
inline constexpr std::string_view copyFile = "copyFile";
inline constexpr std::string_view assetToPath = "assetToPath";
inline constexpr std::string_view writeToSDFile = "writeToSDFile";
inline constexpr std::string_view openOtherAppWithString = "openOtherAppWithString";
// This and getClipboardText are two separate host names, not two spellings of one constant, so a
// caller has to choose between them.
inline constexpr std::string_view getClipboardTextNew = "getClipboardTextNew";
inline constexpr std::string_view getClipboardText = "getClipboardText";
inline constexpr std::string_view setInit = "setInit";
inline constexpr std::string_view returnToOldPlatform = "returnToOldPlatform";
inline constexpr std::string_view getPhoneIP = "getPhoneIP";
// iOS names of device data.
inline constexpr std::string_view getCurrentDeviceModel = "getCurrentDeviceModel";
inline constexpr std::string_view getNetworkTypeFromStatusBar = "getNetworkTypeFromStatusBar";
inline constexpr std::string_view getUUIDName = "getUUIDName";
// Spelled with one "d", and sent to the host exactly so.
inline constexpr std::string_view deviceIPAdress = "deviceIPAdress";
inline constexpr std::string_view setScriptInit = "setScriptInit";
// AppActivity.
inline constexpr std::string_view getShareType = "getShareType";
inline constexpr std::string_view getMyPackageName = "getMyPackageName";
inline constexpr std::string_view getThirdpartyUserID = "getThirdpartyUserID";
inline constexpr std::string_view getThirdpartyAccesstoken = "getThirdpartyAccesstoken";
inline constexpr std::string_view getThirdLoginExt = "getThirdLoginExt";
inline constexpr std::string_view getThirdExitType = "getThirdExitType";
inline constexpr std::string_view makeTelePhoneCall = "makeTelePhoneCall";
inline constexpr std::string_view installApk = "installApk";
inline constexpr std::string_view zxrpay = "zxrpay";
// Starts with a capital letter, and Java method names are case-sensitive. This is a call out to
// the host; g_exitGame in entry is the opposite direction, the host calling into the client.
inline constexpr std::string_view ExitGame = "ExitGame";
inline constexpr std::string_view reqPay = "reqPay";
inline constexpr std::string_view sendPlyerInforToSdk = "sendPlyerInforToSdk";
inline constexpr std::string_view setGameId = "setGameId";
inline constexpr std::string_view restartApplication = "restartApplication";
inline constexpr std::string_view sendNotification = "sendNotification";
// iOS AppController.
inline constexpr std::string_view callPhoneNumber = "callPhoneNumber";
// Photos (PalvoImageUtil; AppController on iOS).
inline constexpr std::string_view openCamara = "openCamara";
inline constexpr std::string_view openLocalPhoto = "openLocalPhoto";
inline constexpr std::string_view openCamera = "openCamera";
inline constexpr std::string_view openPhotoLibrary = "openPhotoLibrary";
// WeChat, object store, voice.
inline constexpr std::string_view wechatLogin = "wechatLogin";
inline constexpr std::string_view updateOSS = "updateOSS";
inline constexpr std::string_view getAliyunState = "getAliyunState";
inline constexpr std::string_view upload = "upload";
inline constexpr std::string_view download = "download";
inline constexpr std::string_view uploadFile = "uploadFile";
inline constexpr std::string_view uploadFileEx = "uploadFileEx";
inline constexpr std::string_view downloadFile = "downloadFile";
inline constexpr std::string_view downloadFileEx = "downloadFileEx";
// The iOS VoiceManager names stand in a group of their own below, so a voice caller has to switch
// the method name with the platform as well as the class.
inline constexpr std::string_view startRecordingWriteFile = "startRecordingWriteFile";
inline constexpr std::string_view stopRecording = "stopRecording";
inline constexpr std::string_view playVoiceFile = "playVoiceFile";
inline constexpr std::string_view stopPlayRecording = "stopPlayRecording";
// iOS VoiceManager.
inline constexpr std::string_view startRecording = "startRecording";
inline constexpr std::string_view playVoice = "playVoice";
inline constexpr std::string_view stopPlayVoice = "stopPlayVoice";
}  // namespace method

// The global entries the host calls into the client.
namespace entry {
// callEntry matches these by exact comparison and maps each to the field of NativeBridge::Entries
// with the same name. A further entry needs three changes together: a constant here, a field there
// and a branch in callEntry. With the constant alone, the host's call would be logged as not set
// and return false.
inline constexpr std::string_view g_ENTER_GAME = "g_ENTER_GAME";
inline constexpr std::string_view g_ThirdSwitchAccount = "g_ThirdSwitchAccount";
inline constexpr std::string_view g_GetUserId = "g_GetUserId";
inline constexpr std::string_view g_exitGame = "g_exitGame";
}  // namespace entry

}  // namespace native::host
