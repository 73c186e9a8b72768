<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>varnok::platform::Command</name>
    <message>
        <source>Unknown error</source>
        <translation>發生無法辨識的錯誤..!</translation>
    </message>
</context>
</TS>
