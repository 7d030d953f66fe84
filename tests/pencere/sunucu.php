<?php
// Router of the test pages: "/olay?..." records what a page reports, one line each, in the
// file named by PENCERE_KAYIT; "/rapor.pdf" is an attachment; "/cerceve" is a page that other
// pages embed as a frame; "/webgl" draws with WebGL; anything else is the page.
$uri = $_SERVER['REQUEST_URI'];
if (strncmp($uri, '/olay?', 6) === 0) {
    $satir = rawurldecode(substr($uri, 6)) . ' | ' . ($_SERVER['HTTP_USER_AGENT'] ?? '') . "\n";
    file_put_contents(getenv('PENCERE_KAYIT'), $satir, FILE_APPEND | LOCK_EX);
    header('Content-Type: text/plain');
    echo 'ok';
    return true;
}
if (strncmp($uri, '/rapor.pdf', 10) === 0) {
    header('Content-Type: application/pdf');
    header('Content-Disposition: attachment; filename="rapor.pdf"');
    echo "%PDF-1.4 deneme raporu\n";
    return true;
}
// A page asked for with "istekSay" in its query records each request for it too.
if (strpos($uri, 'istekSay') !== false) {
    file_put_contents(getenv('PENCERE_KAYIT'), 'istek:' . $uri . "\n", FILE_APPEND | LOCK_EX);
}
// A page asked for with "cerez" in its query records the cookies it was sent, then sets a
// cookie that lasts 30 days ("Beni hatırla") and one for the session only.
if (strpos($uri, 'cerez') !== false) {
    $satir = 'cerez:hatirla=' . ($_COOKIE['hatirla'] ?? 'yok') . ',oturum=' . ($_COOKIE['oturum'] ?? 'yok');
    file_put_contents(getenv('PENCERE_KAYIT'), $satir . "\n", FILE_APPEND | LOCK_EX);
    header('Set-Cookie: hatirla=evet; Max-Age=2592000; Path=/; HttpOnly; SameSite=Lax');
    header('Set-Cookie: oturum=evet; Path=/; HttpOnly; SameSite=Lax', false);
}
header('Content-Type: text/html; charset=utf-8');
if (strncmp($uri, '/webgl', 6) === 0) {
    readfile(__DIR__ . '/webgl.html');
    return true;
}
if (strncmp($uri, '/cerceve', 8) === 0) {
    readfile(__DIR__ . '/cerceve.html');
    return true;
}
readfile(__DIR__ . '/sayfa.html');
return true;
