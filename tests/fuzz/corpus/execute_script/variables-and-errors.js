var f = $tempfile; if ($filesize + 1 !== 13) throw new Error(f);
var o = JSON.parse('{"a":[1,2,{"b":null}]}'); String(o.a).replace(/,/g, ';');
nothing.here();
