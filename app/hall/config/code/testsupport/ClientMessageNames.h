/*
 * Gives tests one compile-time list of message names to walk, so that a name can be looked up by
 * its exact spelling. It has no functions and no mutable state: a caller iterates over the array
 * and takes each entry as a key. The entries are plain strings with no id, payload or direction
 * beside them, so whatever a test needs to know about a message must come from the catalogue it
 * checks. Being an inline constant in a header, the array is one object shared by the translation
 * units that include it, and nothing has to be initialised before its first use.
 */
#pragma once
// The message names that the client's controllers send, handle or compare
// against: each must have an id and a descriptor in the catalogue.
#include <array>
#include <string_view>

namespace hall::testing {

// The names are in byte order without duplicates, so capitals sort before the underscore and lower
// case: ChangeAvatarFame_Req precedes ChangeAvatar_Req, and the mall names end their groups. The
// size is written out: a 145th name fails to compile until 144 is raised, while removing one
// without lowering it leaves an empty view at the end. Spelling is part of the key, including the
// mix of Req, _Req and Rep, so don't tidy it. Don't derive an answer's name from a request either:
// CS_C2H_UpdateIp_Req has no matching Ack here, and the SRP6 steps 1 and 3 surround request 2.
inline constexpr std::array<std::string_view, 144> kClientMessageNames = {
    "CS_A2C_GetApplyToken_Ack", "CS_C2A_GetApplyToken_Req", "CS_C2G_EnterGame_Req",
    "CS_C2G_PingReq", "CS_C2G_UserLeft_Req", "CS_C2H_AcceptMail_Req", "CS_C2H_AliPayBind_Req",
    "CS_C2H_BankBind_Req", "CS_C2H_BecomeRegularAccountReq", "CS_C2H_BindIDCard_Req",
    "CS_C2H_BindPhoneNumReq", "CS_C2H_BindThirdPartyAcc_Req", "CS_C2H_ChangeAvatarFame_Req",
    "CS_C2H_ChangeAvatar_Req", "CS_C2H_CheckNewMail_Req", "CS_C2H_DeleteMail_Req",
    "CS_C2H_Exchange2Money_Req", "CS_C2H_ExchangeRes2OldPlatform_1_Req",
    "CS_C2H_ExchangeRes2OldPlatform_2_Req", "CS_C2H_GenQRCode_Req", "CS_C2H_GetAliAccessKey_Req",
    "CS_C2H_GetExchangeRes2OldPlatformOrder_Req", "CS_C2H_GetMailList_Req",
    "CS_C2H_GetRankList_Req", "CS_C2H_GetRebateDetail_Req", "CS_C2H_GetRebateInfo_Req",
    "CS_C2H_GetYTDRank_Req", "CS_C2H_HandleMsg_Req", "CS_C2H_LoadExchangeCoinOutHist_Req",
    "CS_C2H_LoadRebateBalHist_Req", "CS_C2H_LoginReq", "CS_C2H_LogoutRep",
    "CS_C2H_ModifyNickName_Req", "CS_C2H_ModifyPassword_Req", "CS_C2H_OperateBank_Req",
    "CS_C2H_PingReq", "CS_C2H_QueryRankDetail_Req", "CS_C2H_ReadMail_Rep",
    "CS_C2H_RebateBalance_Req", "CS_C2H_SetBankPasswd_Req", "CS_C2H_TransMsg_Req",
    "CS_C2H_UpdateIp_Req", "CS_C2H_mall_buy_check_Req", "CS_C2L_CreateAccountReq",
    "CS_C2L_CreatePhoneNumAccountReq", "CS_C2L_CreateVisitorAccountReq",
    "CS_C2L_ExceptionVerifyReq", "CS_C2L_FindPassword_1_Req", "CS_C2L_FindPassword_2_Req",
    "CS_C2L_LoginReq", "CS_C2L_RegisteOldPlatformAccountReq", "CS_C2L_ResetPassword_Req",
    "CS_C2L_SRP6_2_Req", "CS_C2L_ThirdPartyAccLogin_Req", "CS_C2M_CancelSignUp_Req",
    "CS_C2M_Enter_Req", "CS_C2M_SignUp_Req", "CS_G2C_EnterGame_Ack", "CS_G2C_PingAck",
    "CS_G2C_UserLeft_Ack", "CS_GetNoticeSMSAck", "CS_GetNoticeSMSReq", "CS_H2C_AcceptMail_Ack",
    "CS_H2C_AccountDataNty", "CS_H2C_AliPayBind_Ack", "CS_H2C_BankBind_Ack",
    "CS_H2C_BecomeRegularAccountAck", "CS_H2C_BindIDCard_Ack", "CS_H2C_BindPhoneNumAck",
    "CS_H2C_BindThirdPartyAcc_Ack", "CS_H2C_Bulletin_Nty", "CS_H2C_ChangeAvatarFame_Ack",
    "CS_H2C_ChangeAvatar_Ack", "CS_H2C_DeleteMail_Ack", "CS_H2C_Exchange2Money_Ack",
    "CS_H2C_ExchangeRes2OldPlatform_1_Ack", "CS_H2C_ExchangeRes2OldPlatform_2_Ack",
    "CS_H2C_FuncSwitchNty", "CS_H2C_GameShutdown_Nty", "CS_H2C_GenQRCode_Ack",
    "CS_H2C_GetAliAccessKey_Ack", "CS_H2C_GetExchangeRes2OldPlatformOrder_Ack",
    "CS_H2C_GetMailList_Ack", "CS_H2C_GetRankList_Ack", "CS_H2C_GetRebateDetail_Ack",
    "CS_H2C_GetRebateInfo_Ack", "CS_H2C_GetYTDRank_Ack", "CS_H2C_HandleMsg_Ack",
    "CS_H2C_KickNotice_Nty", "CS_H2C_KickNty", "CS_H2C_LastGame_Nty",
    "CS_H2C_LoadExchangeCoinOutHist_Ack", "CS_H2C_LoadRebateBalHist_Ack", "CS_H2C_LoginAck",
    "CS_H2C_MailBrief_Nty", "CS_H2C_ModifyNickName_Ack", "CS_H2C_ModifyPassword_Ack",
    "CS_H2C_OperateBank_Ack", "CS_H2C_PingAck", "CS_H2C_QueryRankDetail_Ack",
    "CS_H2C_RebateBalance_Ack", "CS_H2C_SendCheckVersion_Nty", "CS_H2C_SetBankPasswd_Ack",
    "CS_H2C_SyncBaseAttr_Nty", "CS_H2C_ThirdAccAvatarURLChange_Nty", "CS_H2C_TransMsg_Ack",
    "CS_H2C_WebGM_Nty", "CS_H2C_mall_buy_check_Ack", "CS_L2C_CreateAccountAck",
    "CS_L2C_CreatePhoneNumAccountAck", "CS_L2C_CreateVisitorAccountAck",
    "CS_L2C_ExceptionVerifyAck", "CS_L2C_FindPassword_1_Ack", "CS_L2C_FindPassword_2_Ack",
    "CS_L2C_LoginAck", "CS_L2C_RegisteOldPlatformAccountAck", "CS_L2C_ResetPassword_Ack",
    "CS_L2C_SRP6_1_Ack", "CS_L2C_SRP6_3_Ack", "CS_L2C_ThirdPartyAccLogin_Ack",
    "CS_LoadShareDetail_Ack", "CS_LoadShareDetail_Req", "CS_M2C_CancelSignUp_Ack",
    "CS_M2C_Enter_Ack", "CS_M2C_GameStart_Nty", "CS_M2C_ShowMessage_Nty", "CS_M2C_SignUp_Ack",
    "CS_Recharge_List_Ack", "CS_Recharge_List_Req", "CS_Recharge_Order_Ack",
    "CS_Recharge_Order_Req", "CS_S2C_MaintanenceInfo_Nty", "CS_S2C_PromoteNum_Nty",
    "CS_S2C_TokenInfo_Nty", "CS_Share4GoldLoad_Ack", "CS_Share4GoldLoad_Req",
    "CS_Share4PhoneCardLoad_Ack", "CS_Share4PhoneCardLoad_Req", "CS_Share4PhoneCardSubmit_Ack",
    "CS_Share4PhoneCardSubmit_Req", "CS_ShareClientLog_Req", "CS_ShareSubmit_Ack",
    "CS_ShareSubmit_Req", "CS_Y2C_NewMailCome_Nty",
};

}  // namespace hall::testing
