/*
 * Installs one hall rule whose answer is computed per request from the chosen Answer, echoing the
 * asked type in every case.
 */
#include "tools/devserver/CloudKeyWorld.h"

namespace devserver {

void CloudKeys::install(Endpoint& hall, Answer answer) {
  hall.on("CS_C2H_GetAliAccessKey_Req").reply("CS_H2C_GetAliAccessKey_Ack", [answer](const Received& r) {
    const std::int64_t type = r.msgs.getInt("m_nReqType");
    if (answer == Answer::Refused) return engine::Value::record({{"m_nReqType", type}, {"m_nRetCode", kRefusedCode}});
    // EmptyFields still reports code 0 and the 3600 second validity; only the three empty strings
    // tell it from a normal answer.
    const bool filled = answer == Answer::Normal;
    return engine::Value::record({{"m_nReqType", type},
                                  {"m_strRequestId", filled ? kId : ""},
                                  {"m_strRequestKey", filled ? kSecret : ""},
                                  {"m_strRequestToken", filled ? kToken : ""},
                                  {"m_nExpireSecond", kExpireSeconds},
                                  {"m_strRequestAddr", "http://127.0.0.1/oss"},
                                  {"m_nRetCode", 0}});
  });
}

}  // namespace devserver
