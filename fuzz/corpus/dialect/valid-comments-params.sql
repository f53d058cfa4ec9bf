select :1 a, ':x' b, /* :y */ c -- :z
, d::text, :a from dual where e = :A